/*
 * Finds one value in a parameter string by scanning for its key, and guards values about to go
 * into one: the throwing check only wraps the one that words the refusal.
 */
#include "frame/text/params.h"

#include "frame/exceptions.h"

namespace vv {

std::string GetParamValue(const std::string& text, const std::string& key) {
  if (key.empty()) return {};
  const std::string pattern = key + "=";
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
    // Inside a longer key ("XA=" when asked for "A") is no match.
    if (at != 0 && text[at - 1] != ';') continue;
    // For "A=1;B=22" and key "B", at is 4, start is 6 and no ";" follows, so the rest, "22", is
    // returned. The first pair with the key wins.
    size_t start = at + pattern.size();
    size_t end = text.find(';', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return {};
}

std::string ParamSeparatorRefusal(const std::string& what, const std::string& value) {
  if (value.find(';') == std::string::npos) return {};
  return what + "含有参数分隔符“;”，不能写入参数串：" + value;
}

void RefuseParamSeparator(const std::string& what, const std::string& value) {
  if (std::string refusal = ParamSeparatorRefusal(what, value); !refusal.empty()) throw Exception(refusal);
}

}  // namespace vv
