// Interface identifiers and their 38-character text form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vv {

struct Guid {
  uint32_t d1 = 0;
  uint16_t d2 = 0;
  uint16_t d3 = 0;
  uint8_t d4[8] = {};

  friend constexpr bool operator==(const Guid&, const Guid&) = default;

  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case hexadecimal digits:
  // the service name under which a class is registered.
  std::string ToString() const;
};

namespace guid_detail {

consteval int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw "invalid hexadecimal digit in a GUID literal";
}

consteval uint64_t Hex(const char* s, size_t pos, size_t count) {
  uint64_t v = 0;
  for (size_t i = 0; i < count; ++i) v = (v << 4) | static_cast<uint64_t>(HexDigit(s[pos + i]));
  return v;
}

}  // namespace guid_detail

// Parses the text form, braces required, letter case ignored; false when it is not one.
bool TryParseGuid(const std::string& text, Guid& out);

}  // namespace vv

// Global, so that every namespace can write identifiers as literals.
// "{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}"_guid: checked while compiling.
consteval vv::Guid operator""_guid(const char* s, size_t n) {
  using vv::guid_detail::Hex;
  if (n != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' ||
      s[24] != '-')
    throw "a GUID literal is written {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  vv::Guid g;
  g.d1 = static_cast<uint32_t>(Hex(s, 1, 8));
  g.d2 = static_cast<uint16_t>(Hex(s, 10, 4));
  g.d3 = static_cast<uint16_t>(Hex(s, 15, 4));
  g.d4[0] = static_cast<uint8_t>(Hex(s, 20, 2));
  g.d4[1] = static_cast<uint8_t>(Hex(s, 22, 2));
  for (size_t i = 0; i < 6; ++i) g.d4[2 + i] = static_cast<uint8_t>(Hex(s, 25 + 2 * i, 2));
  return g;
}
