#include "frame/text/format.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/exceptions.h"
#include "frame/text/text.h"

namespace vv {
namespace {

constexpr int kMaxFloatPrecision = 18;
constexpr int kDefaultFloatPrecision = 2;
constexpr int64_t kMaxWidth = 100000;

[[noreturn]] void RaiseInvalid(std::string_view fmt) {
  throw EFormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

[[noreturn]] void RaiseNoArgument(std::string_view fmt) {
  throw EFormatError("No argument for format '" + std::string(fmt) + "'");
}

bool StartsWithNoCase(std::string_view s, size_t pos, std::string_view token) {
  if (token.empty() || s.size() - pos < token.size()) return false;
  for (size_t i = 0; i < token.size(); ++i) {
    if (LowerAscii(s[pos + i]) != LowerAscii(token[i])) return false;
  }
  return true;
}

// Where the plain text of fmt from pos ends: at the next "%" or the next place
// token may start.
size_t PlainRunEnd(std::string_view fmt, size_t pos, std::string_view token) {
  const char first = token.empty() ? '%' : LowerAscii(token[0]);
  if (first == '%') return std::min(fmt.find('%', pos), fmt.size());
  for (; pos < fmt.size(); ++pos)
    if (fmt[pos] == '%' || LowerAscii(fmt[pos]) == first) break;
  return pos;
}

// Number of characters of UTF-8 text: width and precision count characters, not bytes.
size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The first `count` characters of UTF-8 text.
std::string_view CharPrefix(std::string_view s, size_t count) {
  size_t i = 0;
  for (size_t seen = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return s.substr(0, i);
}

// A negative integer shown unsigned keeps the width of a 32-bit integer when it fits
// one, as callers pass Integer values.
uint64_t AsUnsigned(int64_t v) {
  if (v < 0 && v >= INT32_MIN) return static_cast<uint32_t>(static_cast<int32_t>(v));
  return static_cast<uint64_t>(v);
}

std::string ZeroPad(std::string digits, int minDigits) {
  if (minDigits > 0 && digits.size() < static_cast<size_t>(minDigits))
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  return digits;
}

// v in fixed notation with `precision` decimals, rounded half away from zero on its
// 18 significant decimal digits: 0.125 is "0.13", as amounts are written, where the
// C library's binary rounding would give "0.12". A value that rounds to zero has
// no sign.
std::string FixedHalfAway(double v, int precision) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));  // d.ddddddddddddddddde+XX
  std::string sig = std::string(1, buf[0]) + std::string(buf + 2, 17);
  int intDigits = std::atoi(std::strchr(buf, 'e') + 1) + 1;  // v = 0.sig * 10^intDigits
  int keep = intDigits + precision;                           // digits of round(v * 10^precision)
  std::string digits;
  if (keep >= 0) {
    digits = sig.substr(0, std::min(static_cast<size_t>(keep), sig.size()));
    digits.resize(static_cast<size_t>(keep), '0');
    if (static_cast<size_t>(keep) < sig.size() && sig[static_cast<size_t>(keep)] >= '5') {
      int i = keep - 1;
      for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i) digits[static_cast<size_t>(i)] = '0';
      if (i >= 0)
        ++digits[static_cast<size_t>(i)];
      else
        digits.insert(0, "1");
    }
  }
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  if (digits.size() < static_cast<size_t>(precision) + 1)
    digits.insert(0, static_cast<size_t>(precision) + 1 - digits.size(), '0');
  if (precision > 0) digits.insert(digits.size() - static_cast<size_t>(precision), ".");
  return v < 0 && !zero ? "-" + digits : digits;
}

// One conversion of type, the conversion's text for the error messages.
std::string Convert(char type, int precision, const FormatArg& arg, std::string_view conversion) {
  switch (type) {
    case 'd': {
      if (arg.kind() != FormatArg::Kind::kInteger) RaiseInvalid(conversion);
      int64_t v = arg.integer();
      uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      std::string digits = ZeroPad(std::to_string(magnitude), precision);
      return v < 0 ? "-" + digits : digits;
    }
    case 'u':
      if (arg.kind() != FormatArg::Kind::kInteger) RaiseInvalid(conversion);
      return ZeroPad(std::to_string(AsUnsigned(arg.integer())), precision);
    case 'x': {
      if (arg.kind() != FormatArg::Kind::kInteger) RaiseInvalid(conversion);
      char buf[24];
      std::snprintf(buf, sizeof buf, "%" PRIX64, AsUnsigned(arg.integer()));
      return ZeroPad(buf, precision);
    }
    case 'f': {
      if (arg.kind() != FormatArg::Kind::kFloat) RaiseInvalid(conversion);
      double v = arg.floating();
      if (std::isnan(v)) return "NAN";
      if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
      return FixedHalfAway(v, precision < 0 ? kDefaultFloatPrecision : std::min(precision, kMaxFloatPrecision));
    }
    case 's': {
      if (arg.kind() != FormatArg::Kind::kText) RaiseInvalid(conversion);
      std::string_view text = arg.text();
      if (precision >= 0) text = CharPrefix(text, static_cast<size_t>(precision));
      return std::string(text);
    }
    default:
      RaiseInvalid(conversion);
  }
}

// piece widened with blanks to width characters, on the right when leftAlign.
std::string Padded(std::string piece, int width, bool leftAlign) {
  const size_t shown = CharCount(piece);
  if (width <= 0 || shown >= static_cast<size_t>(width)) return piece;
  const std::string pad(static_cast<size_t>(width) - shown, ' ');
  return leftAlign ? piece + pad : pad + piece;
}

// "'" + text + "'" with every quote inside doubled. SQL text cannot carry a NUL:
// a value holding one would be cut short by the database.
std::string QuotedSQL(const FormatArg& arg, std::string_view conversion) {
  if (arg.kind() != FormatArg::Kind::kText) RaiseInvalid(conversion);
  if (arg.text().find('\0') != std::string::npos)
    throw EFormatError("Format '" + std::string(conversion) + "': a text value holds a NUL character");
  const std::string& text = arg.text();
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (size_t at = 0; at < text.size();) {
    const size_t quote = std::min(text.find('\'', at), text.size());
    out.append(text, at, quote - at);
    if (quote < text.size()) out += "''";
    at = quote + 1;
  }
  out += '\'';
  return out;
}

// The one engine of Format and FormatSQL: a single left-to-right pass over fmt;
// what it inserts is never looked at again. `token` (empty for Format) takes a text
// argument as an SQL literal.
std::string FormatImpl(std::string_view fmt, const FormatArgs& args, std::string_view token) {
  std::string out;
  size_t reserve = fmt.size();
  for (const FormatArg& a : args) reserve += a.kind() == FormatArg::Kind::kText ? a.text().size() + 2 : 24;
  out.reserve(reserve);
  size_t argIndex = 0;
  auto nextArg = [&](std::string_view conversion) -> const FormatArg& {
    if (argIndex >= args.size()) RaiseNoArgument(conversion);
    return args[argIndex++];
  };
  auto nextInt = [&](std::string_view conversion) {
    const FormatArg& a = nextArg(conversion);
    if (a.kind() != FormatArg::Kind::kInteger) RaiseInvalid(conversion);
    return a.integer();
  };

  size_t i = 0;
  while (i < fmt.size()) {
    if (StartsWithNoCase(fmt, i, token)) {
      out += QuotedSQL(nextArg(fmt.substr(i, token.size())), fmt.substr(i, token.size()));
      i += token.size();
      continue;
    }
    if (fmt[i] != '%') {
      const size_t end = std::max(PlainRunEnd(fmt, i + 1, token), i + 1);
      out.append(fmt, i, end - i);
      i = end;
      continue;
    }
    size_t start = i++;
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Specifier: [index ":"] ["-"] [width | "*"] ["." (precision | "*")] type.
    // A width or precision, written out or given by "*", is at most kMaxWidth.
    auto readNumber = [&](int& value) {
      if (i < fmt.size() && fmt[i] == '*') {
        ++i;
        const int64_t v = nextInt(fmt.substr(start, i - start));
        if (v > kMaxWidth || v < -kMaxWidth) RaiseInvalid(fmt.substr(start));
        value = static_cast<int>(v);
        return true;
      }
      if (i >= fmt.size() || !IsDigit(fmt[i])) return false;
      int64_t v = 0;
      while (i < fmt.size() && IsDigit(fmt[i])) {
        v = v * 10 + (fmt[i++] - '0');
        if (v > kMaxWidth) RaiseInvalid(fmt.substr(start));
      }
      value = static_cast<int>(v);
      return true;
    };
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    size_t digitsEnd = i;
    while (digitsEnd < fmt.size() && IsDigit(fmt[digitsEnd])) ++digitsEnd;
    if (digitsEnd > i && digitsEnd < fmt.size() && fmt[digitsEnd] == ':') {
      int index = 0;
      readNumber(index);
      argIndex = static_cast<size_t>(index);
      ++i;
    }
    if (i < fmt.size() && fmt[i] == '-') {
      leftAlign = true;
      ++i;
    }
    readNumber(width);
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      if (!readNumber(precision)) precision = 0;
    }
    if (i >= fmt.size()) RaiseInvalid(fmt.substr(start));
    const char type = LowerAscii(fmt[i++]);
    const std::string_view conversion = fmt.substr(start, i - start);
    out += Padded(Convert(type, precision, nextArg(conversion), conversion), width, leftAlign);
  }
  return out;
}

}  // namespace

std::string Format(std::string_view fmt, const FormatArgs& args) { return FormatImpl(fmt, args, {}); }

std::string FormatSQL(std::string_view fmt, const FormatArgs& args, std::string_view token) {
  return FormatImpl(fmt, args, token);
}

}  // namespace vv
