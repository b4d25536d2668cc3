// Comma text: a list of texts in one line, as the host's settings and platform
// exchange lists (menu codes above all).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vv {

// The items joined by ","; an item that holds a blank or a control character, a
// "," or a '"' is written in double quotes with its quotes doubled, so that
// SplitCommaText gives it back whole.
std::string JoinCommaText(const std::vector<std::string>& items);

// The items of text: outside double quotes an item ends at "," and at a blank or
// control character; inside them a doubled quote stands for one and an unclosed
// quote runs to the end. Empty items are dropped. Never raises but for memory.
std::vector<std::string> SplitCommaText(std::string_view text);

}  // namespace vv
