// The kit's line splitter that the file lists, month lists and tuning files share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/text/text.h"

namespace {

TEST(NonBlankLinesTest, SplitsAtEveryLineEndAndLeavesBlankLinesOut) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", {}},
      {"one line, no end", "a", {"a"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone and LF alone", "a\rb\nc", {"a", "b", "c"}},
      {"blank lines left out", "\r\n  \n\ta\n\n", {"\ta"}},
      {"blanks inside a line kept", " a b ", {" a b "}},
      {"UTF-8 kept whole", "甲\n乙", {"甲", "乙"}},
  };
  for (const Case& c : cases) EXPECT_EQ(vv::NonBlankLines(c.text), c.lines) << c.name;
}

}  // namespace
