/*
 * Drives vv::Format and vv::FormatSQL through tables of format string, arguments and expected
 * text. One set of tables compares results, the other expects EFormatError for arguments that do
 * not match their specifiers. FormatSQL is checked as Format with one more specifier, a token that
 * turns a text into a quoted SQL literal.
 */
#include <gtest/gtest.h>

#include "frame/exceptions.h"
#include "frame/text/format.h"

namespace {

using vv::FormatArgs;

// Shared by the tables of both functions. Rows that must raise leave expected null, and their
// loops do not read it.
struct Case {
  const char* name;
  const char* fmt;
  FormatArgs args;
  const char* expected;
};

TEST(Format, FillsSpecifiersInOrder) {
  // Halves round away from zero: -2.25 with one decimal gives -2.3 and 2.5 with none gives 3,
  // where rounding to even would give -2.2 and 2. Width and text precision count characters, not
  // bytes: 税号 is two characters, so width 4 adds two blanks. Argument indexes start at 0, so
  // "%1:s%0:s" with a and b gives "ba".
  const Case cases[] = {
      {"text", "名称【%s】", {"测试"}, "名称【测试】"},
      {"integer", "ID=%d", {42}, "ID=42"},
      {"upper case letter", "ID【%D】,税号【%s】", {7, "91X"}, "ID【7】,税号【91X】"},
      {"negative integer", "%d", {-15}, "-15"},
      {"integer precision pads zeros", "%.4d", {7}, "0007"},
      {"unsigned of negative keeps 32 bits", "%u", {-1}, "4294967295"},
      {"hexadecimal upper", "%x", {255}, "FF"},
      {"hexadecimal min digits", "%.4X", {255}, "00FF"},
      {"float defaults to two decimals", "%f", {3.14159}, "3.14"},
      {"float precision", "%.3f", {2.5}, "2.500"},
      {"float rounding to zero has no sign", "%f", {-0.001}, "0.00"},
      {"half rounds away from zero", "%.1f", {-2.25}, "-2.3"},
      {"amount half cent rounds up", "%f", {0.125}, "0.13"},
      {"amount below a half cent", "%f", {9.994}, "9.99"},
      {"carry into a new digit", "%f", {99.999}, "100.00"},
      {"no decimals", "%.0f", {2.5}, "3"},
      {"zero", "%f", {0.0}, "0.00"},
      {"large value", "%.2f", {12345678901.5}, "12345678901.50"},
      {"size argument", "%d", {size_t{3}}, "3"},
      {"width pads left", "[%5d]", {42}, "[   42]"},
      {"minus pads right", "[%-5s]", {"ab"}, "[ab   ]"},
      {"width counts characters", "[%4s]", {"税号"}, "[  税号]"},
      {"text precision cuts characters", "%.2s", {"增值税"}, "增值"},
      {"star width", "[%*d]", {4, 7}, "[   7]"},
      {"argument index", "%1:s%0:s", {"a", "b"}, "ba"},
      {"percent sign", "100%%", {}, "100%"},
      {"no specifiers", "plain", {}, "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(vv::Format(c.fmt, c.args), c.expected) << c.name;
  // 100000 is the largest width accepted; the next test expects 100001 to raise.
  EXPECT_EQ(vv::Format("%*d", {100000, 7}).size(), 100000u) << "star width at the cap";
}

TEST(Format, ArgumentsThatDoNotFit_RaiseFormatError) {
  // Argument types are not converted, so even an integer for %f raises. The two 64-bit rows need
  // the range check before any narrowing: cut to 32 bits, 1 << 40 becomes 0 and -(1 << 33) + 5
  // becomes 5, and both would pass as small sizes.
  const Case cases[] = {
      {"missing argument", "%s and %s", {"one"}, nullptr},
      {"text for integer", "%d", {"12"}, nullptr},
      {"integer for text", "%s", {12}, nullptr},
      {"integer for float", "%f", {12}, nullptr},
      {"float for integer", "%d", {1.5}, nullptr},
      {"unknown type", "%k", {1}, nullptr},
      {"percent at the end", "50%", {}, nullptr},
      {"index past the arguments", "%3:s", {"a"}, nullptr},
      {"written-out width past the cap", "%100001d", {1}, nullptr},
      {"star width past the cap", "%*d", {2147483647, 1}, nullptr},
      {"star width of 64 bits that an int would cut short", "%*d", {int64_t{1} << 40, 1}, nullptr},
      {"star precision past the cap", "%.*s", {100001, "a"}, nullptr},
      {"star precision far below zero", "%.*d", {-(int64_t{1} << 33) + 5, 1}, nullptr},
  };
  for (const Case& c : cases) EXPECT_THROW(vv::Format(c.fmt, c.args), vv::EFormatError) << c.name;
}

TEST(FormatSQL, QuotesTokenValuesAndFillsTheRest) {
  // Only the token quotes its value and doubles the quotes inside; %s goes in as it is, so it
  // suits names such as a table's. Filling is a single pass: a value of "%q" stays text in the
  // result and does not use up the next argument.
  const Case cases[] = {
      {"plain value", "SELECT CSZ FROM CSB where CSLX=%q", {"VERSION"},
       "SELECT CSZ FROM CSB where CSLX='VERSION'"},
      {"quote doubled", "WHERE MC=%q", {"it's"}, "WHERE MC='it''s'"},
      {"upper case token", "WHERE MC=%Q", {"x"}, "WHERE MC='x'"},
      {"empty value", "WHERE MC=%q", {""}, "WHERE MC=''"},
      {"mixed specifiers in order", "UPDATE %s SET A=%q WHERE ID=%d", {"PZB", "a'b", 3},
       "UPDATE PZB SET A='a''b' WHERE ID=3"},
      {"inserted token not rescanned", "A=%q AND B=%q", {"%q", "x"}, "A='%q' AND B='x'"},
      {"inserted specifier not rescanned", "A=%q AND B=%d", {"%s%d", 5}, "A='%s%d' AND B=5"},
      {"percent sign", "LIKE %q || '%%'", {"ab"}, "LIKE 'ab' || '%'"},
      {"chinese value", "MC=%q", {"北京'公司"}, "MC='北京''公司'"},
  };
  for (const Case& c : cases) EXPECT_EQ(vv::FormatSQL(c.fmt, c.args), c.expected) << c.name;
}

TEST(FormatSQL, ValuesThatCannotBeLiterals_RaiseFormatError) {
  const Case cases[] = {
      {"integer for token", "ID=%q", {5}, nullptr},
      {"missing value", "A=%q AND B=%q", {"x"}, nullptr},
  };
  for (const Case& c : cases) EXPECT_THROW(vv::FormatSQL(c.fmt, c.args), vv::EFormatError) << c.name;
  // The explicit length 3 carries the nul into the value; from a plain literal the string would
  // end after "a".
  EXPECT_THROW(vv::FormatSQL("A=%q", {std::string("a\0b", 3)}), vv::EFormatError);
}

TEST(FormatSQL, OtherToken_TakesPlaceOfPercentQ) {
  // The third argument names another token, while %s keeps its usual meaning beside it.
  EXPECT_EQ(vv::FormatSQL("A=?v B=%s", {"x", "y"}, "?v"), "A='x' B=y");
}

}  // namespace
