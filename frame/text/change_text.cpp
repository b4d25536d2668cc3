#include "frame/text/change_text.h"

#include "frame/text/text.h"

namespace vv {

std::vector<std::string> SplitChangeItems(const std::string& changes) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= changes.size()) {
    size_t end = changes.find(';', start);
    if (end == std::string::npos) end = changes.size();
    std::string item = Trim(std::string_view(changes).substr(start, end - start));
    start = end + 1;
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
    if (!item.empty()) items.push_back(std::move(item));
  }
  return items;
}

std::optional<CompanyChange> ParseChangeItem(const std::string& item) {
  const size_t eq = item.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return CompanyChange{item.substr(0, eq), item.substr(eq + 1)};
}

std::vector<CompanyChange> ParseCompanyChanges(const std::string& changes) {
  std::vector<CompanyChange> parsed;
  for (const std::string& item : SplitChangeItems(changes))
    if (std::optional<CompanyChange> change = ParseChangeItem(item)) parsed.push_back(std::move(*change));
  return parsed;
}

}  // namespace vv
