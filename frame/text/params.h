// Parameter strings: "key=value" pairs, each ended by ";", exchanged with the host.
#pragma once

#include <string>

namespace vv {

// The value of key in text: what follows "key=" up to the next ";" (or the end of
// text). A key counts only where a pair starts, at the start of text or right after
// a ";", and letter case matters. An empty or absent key answers the empty text.
std::string GetParamValue(const std::string& text, const std::string& key);

}  // namespace vv
