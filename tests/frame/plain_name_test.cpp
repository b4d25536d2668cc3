// Plain names: the only outside text that may stand in a path segment.
#include <gtest/gtest.h>

#include <string>

#include "frame/text/text.h"

namespace {

TEST(PlainNameTest, OnlyLettersDigitsUnderscoreAndHyphen) {
  struct Case {
    std::string text;
    bool plain;
  } cases[] = {
      {"202405", true},  {"91310000A001", true}, {"a_b-C", true},      {"", false},     {"..", false},
      {"a/b", false},    {"a\\b", false},        {"2024 05", false},   {"甲", false},   {"a.todo", false},
      {std::string("a\0b", 3), false},           {"-", true},
  };
  for (const Case& c : cases) EXPECT_EQ(vv::IsPlainName(c.text), c.plain) << c.text;
}

}  // namespace
