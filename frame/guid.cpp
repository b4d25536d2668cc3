/*
 * Converts identifiers between their binary fields and the braced text. Parsing checks length and
 * punctuation first, because ReadHex indexes the string without a bounds check, and fills a local
 * Guid that reaches the caller only when every digit was read.
 */
#include "frame/guid.h"

#include <cstdio>

namespace vv {

std::string Guid::ToString() const {
  // 38 characters and the terminating zero.
  char buf[39];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(d1), static_cast<unsigned>(d2), static_cast<unsigned>(d3),
                d4[0], d4[1], d4[2], d4[3], d4[4], d4[5], d4[6], d4[7]);
  return buf;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes the most significant digit first: "1F" gives 1, then 1 * 16 + 15 = 31.
bool ReadHex(const std::string& s, size_t pos, size_t count, uint64_t& v) {
  v = 0;
  for (size_t i = 0; i < count; ++i) {
    int d = HexValue(s[pos + i]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  return true;
}

}  // namespace

bool TryParseGuid(const std::string& s, Guid& out) {
  if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' ||
      s[19] != '-' || s[24] != '-')
    return false;
  uint64_t v = 0;
  Guid g;
  if (!ReadHex(s, 1, 8, v)) return false;
  g.d1 = static_cast<uint32_t>(v);
  if (!ReadHex(s, 10, 4, v)) return false;
  g.d2 = static_cast<uint16_t>(v);
  if (!ReadHex(s, 15, 4, v)) return false;
  g.d3 = static_cast<uint16_t>(v);
  // Offset of each d4 byte's first digit; the step from 22 to 25 skips the dash at 24.
  static constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    if (!ReadHex(s, kBytePos[i], 2, v)) return false;
    g.d4[i] = static_cast<uint8_t>(v);
  }
  out = g;
  return true;
}

}  // namespace vv
