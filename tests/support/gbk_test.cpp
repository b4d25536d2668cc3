/*
 * Checks the UTF-8 to GBK conversion, the way back and the GBK byte count against fixed byte
 * strings. Text that cannot be converted is replaced rather than refused, so the later tests pin
 * how many question marks each kind of broken input yields.
 */
#include <gtest/gtest.h>

#include "support/gbk.h"

namespace {

TEST(Gbk, ConvertsBothWays) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string gbk;
  } const cases[] = {
      {"ascii stays", "KJYWRBM=91;", "KJYWRBM=91;"},
      {"empty", "", ""},
      {"chinese two bytes each", "年月日", "\xC4\xEA\xD4\xC2\xC8\xD5"},
      {"mixed", "2024年", "2024\xC4\xEA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vv::ToGbk(c.utf8).bytes, c.gbk) << c.name;
    EXPECT_EQ(vv::FromGbk(c.gbk), c.utf8) << c.name;
    EXPECT_EQ(vv::GbkByteLength(c.utf8), c.gbk.size()) << c.name;
  }
}

TEST(Gbk, WhatGbkCannotHold_BecomesQuestionMark) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string gbk;
  } const cases[] = {
      {"emoji", "a\xF0\x9F\x98\x80z", "a?z"},
      {"invalid utf-8 byte", "a\xFFz", "a?z"},
      {"cut-off utf-8 sequence at the end", "a\xE5\xB9", "a??"},
      {"two emojis in a row", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "??"},
  };
  // The number of marks differs: a whole emoji of four UTF-8 bytes gives one, while the cut-off
  // sequence E5 B9 gives one for each of its two bytes.
  for (const Case& c : cases) EXPECT_EQ(vv::ToGbk(c.utf8).bytes, c.gbk) << c.name;
}

TEST(Gbk, BytesThatAreNotGbk_BecomeQuestionMarksOneByOne) {
  EXPECT_EQ(vv::FromGbk("a\xFF\xFFz"), "a??z");
  EXPECT_EQ(vv::FromGbk("a\xC4"), "a?");  // a lead byte without its second byte
}

}  // namespace
