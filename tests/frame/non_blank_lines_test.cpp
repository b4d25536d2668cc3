// The kit's splitters: the line splitter that the file lists, month lists and
// tuning files share, and the one-character splitter and joiner of stored lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/text/text.h"

namespace {

// Only the ends of lines and wholly blank lines disappear: "\r\n  \n\ta\n\n" has an empty line,
// one of two spaces, "\ta" and another empty one, and yields just "\ta" with its tab.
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

// Unlike the line splitter, this one drops a piece only when it has no characters at all, so " | a
// " gives " " and " a ".
TEST(SplitNonEmptyTest, SplitsAtTheSeparatorAndDropsEmptyPieces) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"empty", "", {}},
      {"one piece", "a", {"a"}},
      {"pieces in their order", "b|a|c", {"b", "a", "c"}},
      {"empty pieces dropped", "|a||b|", {"a", "b"}},
      {"separators only", "||", {}},
      {"blanks are pieces", " | a ", {" ", " a "}},
      {"other separators stay", "a,b|c", {"a,b", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(vv::SplitNonEmpty(c.text, '|'), c.pieces) << c.name;
}

TEST(JoinWithTest, JoinsWithTheSeparatorAndSplitsBack) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    const char* text;
  } cases[] = {
      {"none", {}, ""},
      {"one", {"a"}, "a"},
      {"several in their order", {"b", "a", "c"}, "b|a|c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vv::JoinWith(c.items, '|'), c.text) << c.name;
    // The way back works because no item here is empty or holds the separator: "a", "" and "b"
    // would join to "a||b" and split into two items.
    EXPECT_EQ(vv::SplitNonEmpty(vv::JoinWith(c.items, '|'), '|'), c.items) << c.name;
  }
}

}  // namespace
