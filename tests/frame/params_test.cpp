/*
 * Runs one table of parameter strings, made of KEY=value pairs split by semicolons, through
 * GetParamValue.
 */
#include <gtest/gtest.h>

#include "frame/text/params.h"

namespace {

TEST(GetParamValue, ReadsOneKeyOfTheParameterString) {
  // An absent key and an empty value both give "", so a caller cannot tell them apart. Keys match
  // whole: in "XA=9;A=1;" the key A gives 1, not 9. A value runs on to the semicolon, further
  // equals signs included.
  struct Case {
    const char* name;
    const char* text;
    const char* key;
    const char* expected;
  } const cases[] = {
      {"first key", "A=1;B=2;", "A", "1"},
      {"second key", "A=1;B=2;", "B", "2"},
      {"absent key", "A=1;B=2;", "C", ""},
      {"empty key", "A=1;B=2;", "", ""},
      {"no final semicolon", "A=1;B=2", "B", "2"},
      {"key ending a longer key is not matched inside it", "XA=9;A=1;", "A", "1"},
      {"only the longer key holds it", "XA=9;", "A", ""},
      {"letter case matters", "a=1;A=2;", "A", "2"},
      {"empty value", "A=;B=2;", "A", ""},
      {"value holding an equals sign", "SERVICEDLL=/opt/x=y/lib.so;", "SERVICEDLL", "/opt/x=y/lib.so"},
      {"chinese value", "MC=北京;", "MC", "北京"},
      {"first of two", "A=1;A=2;", "A", "1"},
      {"key without equals sign", "A;B=2;", "A", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(vv::GetParamValue(c.text, c.key), c.expected) << c.name;
}

}  // namespace
