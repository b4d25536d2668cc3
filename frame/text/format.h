// Format: the platform's format routine, in the subset the library uses, and
// FormatSQL, which writes text values as quoted SQL literals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vv {

// One typed argument of Format: an integer, a floating-point number or a text (UTF-8).
class FormatArg {
 public:
  enum class Kind { kInteger, kFloat, kText };

  FormatArg(int v) : kind_(Kind::kInteger), integer_(v) {}
  FormatArg(long v) : kind_(Kind::kInteger), integer_(v) {}
  FormatArg(long long v) : kind_(Kind::kInteger), integer_(v) {}
  FormatArg(unsigned v) : kind_(Kind::kInteger), integer_(v) {}
  // Sizes and counts; values beyond the int64 range wrap.
  FormatArg(unsigned long v) : kind_(Kind::kInteger), integer_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long long v) : kind_(Kind::kInteger), integer_(static_cast<int64_t>(v)) {}
  FormatArg(double v) : kind_(Kind::kFloat), float_(v) {}
  FormatArg(const char* v) : kind_(Kind::kText), text_(v ? v : "") {}
  FormatArg(std::string v) : kind_(Kind::kText), text_(std::move(v)) {}
  FormatArg(std::string_view v) : kind_(Kind::kText), text_(v) {}

  Kind kind() const { return kind_; }
  int64_t integer() const { return integer_; }
  double floating() const { return float_; }
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  int64_t integer_ = 0;
  double float_ = 0;
  std::string text_;
};

using FormatArgs = std::vector<FormatArg>;

// Fills fmt from args in order: %s (text), %d and %u (integers), %x (hexadecimal),
// %f (fixed, 2 decimals unless a precision is given, halves rounded away from zero),
// with optional "N:" argument index, "-", width and ".precision" ("*" takes either
// from the next integer argument); letters in either case; "%%" is a percent sign.
// A specifier without an argument or with one of the wrong kind raises EFormatError.
std::string Format(std::string_view fmt, const FormatArgs& args);

// SQL text from fmt: every occurrence of token (letter case ignored) takes the next
// argument, which must be a text, written as a string literal in single quotes with
// every quote inside doubled; the other specifiers are filled as Format fills them,
// in the same argument order. One pass: inserted text is never scanned again. A
// value holding a NUL character raises EFormatError.
std::string FormatSQL(std::string_view fmt, const FormatArgs& args, std::string_view token = "%q");

}  // namespace vv
