#include "frame/text/comma_text.h"

#include "frame/text/text.h"

namespace vv {

namespace {

bool NeedsQuotes(const std::string& item) {
  for (char c : item)
    if (IsBlank(c) || c == ',' || c == '"') return true;
  return false;
}

}  // namespace

std::string JoinCommaText(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    if (!NeedsQuotes(items[i])) {
      out += items[i];
      continue;
    }
    out += '"';
    for (char c : items[i]) out += c == '"' ? "\"\"" : std::string(1, c);
    out += '"';
  }
  return out;
}

std::vector<std::string> SplitCommaText(std::string_view text) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        item += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        item += '"';
        // Skips the second quote of the pair, which would otherwise close the quoted part.
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || IsBlank(c)) {
      if (!item.empty()) items.push_back(std::move(item));
      item.clear();
    } else {
      item += c;
    }
  }
  // The last item has no separator after it to push it.
  if (!item.empty()) items.push_back(std::move(item));
  return items;
}

}  // namespace vv
