// The small text rules every room shares: one set of blanks, one case-insensitive
// comparison, one digit test and one reader of an integer property.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vv {

struct IBusinessObject;

// A blank is every byte from NUL to the space (the control characters and the
// space). UTF-8 multibyte characters have no byte in that range, so trimming
// never cuts a character.
constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// One of the digits 0 to 9 (no other byte, whatever the locale).
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The other case of an ASCII letter; every other byte stays, whatever the locale.
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// text without the blanks at either end.
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);

// Equal with only the ASCII letters' case ignored; every other byte compares as it is.
bool SameText(std::string_view a, std::string_view b);

// The lines of text, split at CR LF, CR or LF and without their line ends; lines
// that are empty or blank are left out.
std::vector<std::string> NonBlankLines(std::string_view text);

// ASCII upper case of the letters a to z; every other byte stays.
std::string UpperAscii(std::string_view text);

// True when text is not empty and holds only the digits 0 to 9.
bool IsDigits(std::string_view text);

// An ASCII letter, a digit, "_" or "-": a character that can stand in a path
// segment made of outside text without naming or climbing out of a folder.
constexpr bool IsPlainNameChar(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}

// True when text is not empty and holds only IsPlainNameChar characters: a name
// that can stand as (part of) one path segment made of outside text.
bool IsPlainName(std::string_view text);

// The pieces of text between the separator characters, in their order; empty
// pieces are dropped ("|a||b|" gives "a" and "b").
std::vector<std::string> SplitNonEmpty(std::string_view text, char separator);

// The items joined by separator.
std::string JoinWith(const std::vector<std::string>& items, char separator);

// The integer of a property read as text: a whole decimal number (an optional
// leading "-") that fits an int; 0 for an empty text, a text that is no such
// number or one that does not fit.
int IntPropOf(IBusinessObject* object, const char* name);

// The same rule on a text already read.
int IntOfText(std::string_view text);

}  // namespace vv
