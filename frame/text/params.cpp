#include "frame/text/params.h"

namespace vv {

std::string GetParamValue(const std::string& text, const std::string& key) {
  if (key.empty()) return {};
  const std::string pattern = key + "=";
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
    // Inside a longer key ("XA=" when asked for "A") is no match.
    if (at != 0 && text[at - 1] != ';') continue;
    size_t start = at + pattern.size();
    size_t end = text.find(';', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return {};
}

}  // namespace vv
