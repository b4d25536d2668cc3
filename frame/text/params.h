// Parameter strings: "key=value" pairs, each ended by ";", exchanged with the host.
#pragma once

#include <string>

namespace vv {

// The value of key in text: what follows "key=" up to the next ";" (or the end of
// text). A key counts only where a pair starts, at the start of text or right after
// a ";", and letter case matters. An empty or absent key answers the empty text.
std::string GetParamValue(const std::string& text, const std::string& key);

// The refusal of a value that holds the pair separator ";" (it would bring keys
// of its own into a parameter string), naming what and the value; the empty text
// for a value that may go in.
std::string ParamSeparatorRefusal(const std::string& what, const std::string& value);
// Raises vv::Exception with that refusal when there is one.
void RefuseParamSeparator(const std::string& what, const std::string& value);

}  // namespace vv
