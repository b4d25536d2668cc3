#include "frame/text/text.h"

#include <charconv>

#include "frame/business_object.h"

namespace vv {

// The result points into the caller's buffer, so it must not outlive it.
std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::vector<std::string> NonBlankLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (!TrimView(line).empty()) lines.emplace_back(line);
    // CR LF needs no case of its own: "a\r\nb" is cut into "a", "" and "b", and the blank test
    // drops the middle one.
    start = end + 1;
  }
  return lines;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

bool IsPlainName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsPlainNameChar(c)) return false;
  return true;
}

std::vector<std::string> SplitNonEmpty(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string JoinWith(const std::vector<std::string>& items, char separator) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) text += separator;
    text += items[i];
  }
  return text;
}

int IntOfText(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars stops at the first byte that does not fit, so ptr must reach end: "12x" gives 0,
  // not 12. A leading blank or "+" and an overflow give 0 as well.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

int IntPropOf(IBusinessObject* object, const char* name) {
  return IntOfText(object->GetPropTextByName(name));
}

}  // namespace vv
