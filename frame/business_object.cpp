/*
 * Gives business objects text and variant access to their published properties, driven by PropInfo
 * tables instead of code per class. A call finds a PropInfo by index or name, SortOf reduces its
 * PropType to a Sort, and that Sort picks the conversion. Text written goes through
 * SetPropTextByInfo and FromText, text read comes from PropTextOf, and AssignProps copies through
 * VariantOf and FromVariant unless a shorter way gives the same value. Two tables are in play:
 * calls by index, AssignProps and ClearProps walk the list that UsePropList may have installed,
 * while reading or writing text by name searches the class's own table.
 */
#include "frame/business_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "frame/exceptions.h"
#include "frame/text/dates.h"
#include "frame/text/format.h"

namespace vv {

namespace {

constexpr const char* kRangeMessage = "给[%s]属性赋值异常，[%s]数据过大或者过小。";
// The placeholders take the qualified property name, the refused text and the sort's label, in the
// order in which SetPropTextByInfo passes them; kRangeMessage takes the first two only.
constexpr const char* kFormatMessage = "给[%s]属性赋值异常，[%s]不是正确的%s数据格式。";
constexpr const char* kNoSourceMessage = "复制属性失败：没有来源对象。";

// What the rules distinguish in a property's type.
enum class Sort {
  // The order is that of the rows in kSorts, which InfoOf indexes by these values. A sort appended
  // here needs its row too: SortsInOrder walks the rows, not the enumerators.
  kUnknown, kInt32, kInt64, kChar, kWChar, kString, kBoolean, kTriState, kEnum,
  kFloat, kCurrency, kDate, kTime, kDateTime, kSet, kClass, kMethod, kArray,
  kVariant, kRecord, kInterface, kDynArray,
};

// Several sorts share a code (Boolean, TriState and other enumerations all answer 8), so a code
// cannot be turned back into a Sort. The label doubles as a switch: without one, SetPropTextByInfo
// ignores the property.
struct SortInfo {
  Sort sort;
  int32_t code;       // what GetPropDataType answers
  const char* label;  // the type's name in conversion messages; nullptr: never written from text
};

// Indexed by Sort.
constexpr SortInfo kSorts[] = {
    {Sort::kUnknown, -1, nullptr},    {Sort::kInt32, 0, "整型"},       {Sort::kInt64, 16, "整型"},
    {Sort::kChar, 1, "文本"},         {Sort::kWChar, 1, "文本"},       {Sort::kString, 1, "文本"},
    {Sort::kBoolean, 8, "布尔"},      {Sort::kTriState, 8, "三态"},    {Sort::kEnum, 8, "枚举"},
    {Sort::kFloat, 2, "金额"},        {Sort::kCurrency, 3, "金额"},    {Sort::kDate, 4, "日期"},
    {Sort::kTime, 5, "时间"},         {Sort::kDateTime, 6, "日期/时间"}, {Sort::kSet, 9, nullptr},
    {Sort::kClass, 10, nullptr},      {Sort::kMethod, 11, nullptr},    {Sort::kArray, 12, nullptr},
    {Sort::kVariant, 13, nullptr},    {Sort::kRecord, 14, nullptr},    {Sort::kInterface, 15, nullptr},
    {Sort::kDynArray, 17, nullptr},
};

// Evaluated at compile time by the assertion below, so a row put out of place stops the build
// instead of giving a type its neighbour's code and label.
constexpr bool SortsInOrder() {
  for (size_t i = 0; i < std::size(kSorts); ++i)
    if (static_cast<size_t>(kSorts[i].sort) != i) return false;
  return true;
}
static_assert(SortsInOrder());

// The kind alone does not settle the sort: a kFloat named "TDate" becomes kDate, and one with a
// name not listed stays a plain kFloat. In the same way an enumeration with another name is a
// kEnum.
Sort SortOf(const PropType& t) {
  using K = TypeKind;
  // Copies of the kit's own types carry the very name text of the kit's type, so
  // the names need comparing letter by letter only for a type declared elsewhere.
  if (t.name == kCurrencyType.name && t.kind == K::kFloat) return Sort::kCurrency;
  if (t.name == kDateTimeType.name && t.kind == K::kFloat) return Sort::kDateTime;
  if (t.name == kBooleanType.name && t.kind == K::kEnumeration) return Sort::kBoolean;
  switch (t.kind) {
    case K::kInteger: return Sort::kInt32;
    case K::kInt64: return Sort::kInt64;
    case K::kChar: return Sort::kChar;
    case K::kWChar: return Sort::kWChar;
    case K::kString:
    case K::kLString:
    case K::kWString: return Sort::kString;
    case K::kEnumeration:
      if (SameName(t.name, "Boolean")) return Sort::kBoolean;
      if (SameName(t.name, "TriState")) return Sort::kTriState;
      return Sort::kEnum;
    case K::kFloat:
      if (SameName(t.name, "Currency")) return Sort::kCurrency;
      if (SameName(t.name, "TDate")) return Sort::kDate;
      if (SameName(t.name, "TTime")) return Sort::kTime;
      if (SameName(t.name, "TDateTime")) return Sort::kDateTime;
      return Sort::kFloat;
    case K::kSet: return Sort::kSet;
    case K::kClass: return Sort::kClass;
    case K::kMethod: return Sort::kMethod;
    case K::kArray: return Sort::kArray;
    case K::kVariant: return Sort::kVariant;
    case K::kRecord: return Sort::kRecord;
    case K::kInterface: return Sort::kInterface;
    case K::kDynArray: return Sort::kDynArray;
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a kind added without a case here.
    case K::kUnknown: break;
  }
  return Sort::kUnknown;
}

const SortInfo& InfoOf(const PropType& t) { return kSorts[static_cast<size_t>(SortOf(t))]; }

// This helper and the ones after it never return, which lets a switch case end in a call to them
// without a break or a return.
[[noreturn]] void RaiseInvalidPropertyType(const PropType& t) {
  throw EPropertyError(std::string("Invalid property type: ") + t.name);
}
[[noreturn]] void RaiseVariantConversion() { throw EVariantError("Invalid variant type conversion"); }
[[noreturn]] void RaiseRange() { throw ERangeError("Range check error"); }
[[noreturn]] void RaiseNotNumber(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid number");
}
[[noreturn]] void RaiseBadElement(std::string_view name) {
  throw EPropertyConvertError("Invalid property element: " + std::string(name));
}

// Control characters count as blanks too. The cast matters where char is signed: the bytes of a
// multi-byte character would be negative there and would be cut off as blanks.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Asked anew at each use, so a change in the process's settings applies from the next conversion
// on. ReadScaled and FormatAmount both go by it, which keeps written amounts readable.
char DecimalSeparator() { return ProcessFormatSettings().decimalSeparator; }

// ReadScaled writes its out argument only with kOk; after the other two answers the caller's
// variable is as it was.
enum class Read { kOk, kNotNumber, kOutOfRange };

// Reads a decimal number ([sign] digits [separator digits] [e [sign] digits],
// blanks around it ignored) exactly, as the whole number value × 10^scale rounded
// half to even, which must lie within [lo, hi]. Exact, so that 64-bit integers keep
// every digit.
Read ReadScaled(std::string_view text, int scale, int64_t lo, int64_t hi, int64_t& out) {
  std::string_view s = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Asked for only when the digits stop short of the end.
  auto separator = [] { return DecimalSeparator(); };
  {
    // The common forms, at most 18 digits with no more decimals than scale and
    // no exponent, are exact in 64 bits: read at once, to the same value.
    size_t k = i;
    int64_t whole = 0;
    int count = 0, decimals = 0;
    // A nineteenth digit stops the loop with k short of the end, which sends the text on to the
    // general reading. That one starts again from i, untouched by this attempt.
    for (; k < s.size() && s[k] >= '0' && s[k] <= '9' && count < 18; ++k, ++count) whole = whole * 10 + (s[k] - '0');
    if (k < s.size() && s[k] == separator())
      for (++k; k < s.size() && s[k] >= '0' && s[k] <= '9' && count < 18; ++k, ++count, ++decimals)
        whole = whole * 10 + (s[k] - '0');
    // No more decimals than scale means nothing to round, and at most 18 digits after scaling
    // means no overflow. "12.5" at scale 4 gives whole 125 with one decimal, is multiplied by 1000
    // and comes out as 125000.
    if (count > 0 && k == s.size() && decimals <= scale && count + scale - decimals <= 18) {
      for (int e = decimals; e < scale; ++e) whole *= 10;
      const int64_t value = negative ? -whole : whole;
      if (value < lo || value > hi) return Read::kOutOfRange;
      out = value;
      return Read::kOk;
    }
  }
  const char sep = separator();
  std::string digits;  // significant digits: value = digits × 10^exponent
  int64_t exponent = 0;
  bool anyDigit = false;
  auto take = [&](bool fraction) {
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      anyDigit = true;
      // Leading zeros are not stored but still move the exponent when they stand after the
      // separator: "0.05" leaves digits "5" and exponent -2. A text of zeros alone leaves digits
      // empty, which reads as 0.
      if (!digits.empty() || s[i] != '0') digits += s[i];
      if (fraction) --exponent;
    }
  };
  take(false);
  if (i < s.size() && s[i] == sep) {
    ++i;
    take(true);
  }
  // Digits may be absent on one side of the separator, as in ".5" or "5.", but not on both; an
  // empty text or a lone sign ends here as well.
  if (!anyDigit) return Read::kNotNumber;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negExp = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negExp = s[i++] == '-';
    if (i == s.size() || s[i] < '0' || s[i] > '9') return Read::kNotNumber;
    int64_t e = 0;
    // The cap keeps the exponent from overflowing however many digits it has. At that size the
    // result is out of range or rounds to 0 for texts of ordinary length, so the exact figure no
    // longer matters.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) e = std::min<int64_t>(e * 10 + (s[i] - '0'), 1000000);
    exponent += negExp ? -e : e;
  }
  if (i != s.size()) return Read::kNotNumber;

  unsigned __int128 magnitude = 0;
  if (!digits.empty()) {
    const int64_t shift = exponent + scale;
    const int64_t intDigits = static_cast<int64_t>(digits.size()) + shift;
    // intDigits counts the digits of the scaled value before its decimal point. The first stored
    // digit is not zero, so 20 of them mean at least 10^19, beyond any 64-bit integer; stopping
    // here also bounds the loop below.
    if (intDigits > 19) return Read::kOutOfRange;
    const size_t keep = static_cast<size_t>(std::max<int64_t>(intDigits, 0));
    // Places beyond the stored digits are filled with zeros: "1.5e3" at scale 0 has digits "15"
    // and intDigits 4, which gives 1500.
    for (size_t k = 0; k < keep; ++k) magnitude = magnitude * 10 + (k < digits.size() ? digits[k] - '0' : 0);
    // With a negative intDigits the value is below 0.1 and rounds to 0 with no further look. At
    // scale 0, "1.5" becomes 2 and "2.5" stays 2, because an exact half goes up only from an odd
    // magnitude; "2.51" becomes 3, since a digit other than zero follows the 5.
    if (intDigits >= 0 && keep < digits.size()) {
      const char first = digits[keep];
      const bool restNonZero = digits.find_first_not_of('0', keep + 1) != std::string::npos;
      if (first > '5' || (first == '5' && (restNonZero || (magnitude & 1)))) ++magnitude;
    }
  }
  // Signed 128-bit arithmetic is needed because the lowest 64-bit integer has a magnitude one
  // above the highest, and a value past either end must still be comparable with the bounds.
  const __int128 value = negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
  if (value < lo || value > hi) return Read::kOutOfRange;
  out = static_cast<int64_t>(value);
  return Read::kOk;
}

// ReadScaled raising ERangeError or EConvertError.
int64_t ReadScaledOrRaise(std::string_view text, int scale, int64_t lo, int64_t hi) {
  int64_t v = 0;
  switch (ReadScaled(text, scale, lo, hi, v)) {
    case Read::kOk: return v;
    case Read::kOutOfRange: RaiseRange();
    case Read::kNotNumber: break;
  }
  RaiseNotNumber(text);
}

// A fraction is rounded, not refused: "12.5" reads as 12 and "13.5" as 14. The bounds apply to the
// rounded number.
int64_t ReadWhole(std::string_view text, int64_t lo, int64_t hi) { return ReadScaledOrRaise(text, 0, lo, hi); }

// An amount: every "," and "￥" dropped, blanks trimmed, "" taken as 0, then a
// fixed-point number of four decimals.
double ReadAmount(std::string_view text) {
  // "￥1,234.5" becomes "1234.5", is read as 12345000 ten-thousandths and answers 1234.5. Plain
  // floating-point properties come this way too, so text gives them at most four decimals.
  std::string s(text);
  for (std::string_view drop : {std::string_view(","), std::string_view("￥")})
    for (size_t at; (at = s.find(drop)) != std::string::npos;) s.erase(at, drop.size());
  const std::string_view t = Trim(s);
  if (t.empty()) return 0.0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
  return static_cast<double>(ReadScaledOrRaise(t, 4, kMin, kMax)) / 10000.0;
}

// Both ends belong to the range.
struct Bounds {
  int64_t lo, hi;
};

Bounds BoundsOf(Sort sort, const PropType& t) {
  switch (sort) {
    case Sort::kInt32: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    case Sort::kChar: return {0, 255};
    case Sort::kWChar: return {0, 65535};
    case Sort::kBoolean:
    case Sort::kTriState:
    case Sort::kEnum: return {t.elements.minValue, t.elements.MaxValue()};
    // One bit for each element: a set of three elements accepts masks from 0 to 7.
    case Sort::kSet: return {0, (int64_t{1} << t.elements.names.size()) - 1};
    default: return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
  }
}

// Text into the value of a property that takes text (step of SetPropTextByInfo);
// raises the reading's own error.
PropValue FromText(Sort sort, const PropType& t, const std::string& text) {
  // The bounds serve only the sorts read as whole numbers; text, dates and amounts do not use
  // them.
  const Bounds b = BoundsOf(sort, t);
  switch (sort) {
    case Sort::kString: return PropValue::Text(text);
    case Sort::kBoolean:
      if (text == "1" || SameName(text, "TRUE")) return PropValue::Integer(1);
      if (text == "0" || SameName(text, "FALSE")) return PropValue::Integer(0);
      // Text that is none of the four words may still be a number, for example " 1 " with blanks
      // or "1.0", as long as it lies within the type's ordinals.
      return PropValue::Integer(ReadWhole(text, b.lo, b.hi));
    case Sort::kTriState: {
      constexpr std::pair<const char*, int> kWords[] = {{"ALL", -1}, {"NO", 0}, {"YES", 1}};
      for (const auto& [word, v] : kWords)
        if (SameName(text, word)) return PropValue::Integer(v);
      return PropValue::Integer(ReadWhole(text, b.lo, b.hi));
    }
    case Sort::kDateTime: return PropValue::Float(StrToDateTimeEx(text));
    case Sort::kDate: return PropValue::Float(StrToDateEx(text));
    case Sort::kTime: return PropValue::Float(StrToTimeEx(text));
    case Sort::kFloat:
    case Sort::kCurrency: return PropValue::Float(ReadAmount(text));
    // A character is given by its code here: "65" sets the letter A, while "A" is refused as not a
    // number. Enumerations likewise take their ordinal; their element names are understood by
    // FromVariant.
    default: return PropValue::Integer(ReadWhole(text, b.lo, b.hi));  // integers, characters, enumerations
  }
}

// Raises a new exception of the kind of the one being handled, with message.
[[noreturn]] void RaiseSameKind(const std::string& message) {
  // Must be called from within a handler, since the rethrow needs an exception in flight. The
  // particular kinds are caught ahead of Exception, which would otherwise take them all; a kind
  // not named here goes on as a plain Exception.
  try {
    throw;
  } catch (const EPropertyConvertError&) {
    throw EPropertyConvertError(message);
  } catch (const EConvertError&) {
    throw EConvertError(message);
  } catch (const Exception&) {
    throw Exception(message);
  }
  throw;
}

// "#0.00" (the process's decimal separator), rounded half away from zero on the number's 15 significant digits.
std::string FormatAmount(double v) {
  // Works from decimal digits because a double often lies just beside the decimal it was meant to
  // hold. 1.005 is stored slightly below that value, yet its 15 digits are 100500000000000 with
  // shift -12, which rounds to 101 hundredths and prints "1.01".
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));  // d.dddddddddddddde±x
  uint64_t digits = 0;                                   // the 15 digits as a whole number
  for (const char* p = buf; *p != 'e'; ++p)
    if (*p != '.') digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  const int shift = std::atoi(std::strchr(buf, 'e') + 1) - 12;  // hundredths = digits × 10^shift
  // From here up the 15 digits contain no hundredths, and the padded number may outgrow 64 bits,
  // so the zeros are appended as text: 1e15 has shift 3 and gets one zero after its digits.
  if (shift >= 2) {
    return (v < 0 ? "-" : "") + std::to_string(digits) + std::string(static_cast<size_t>(shift - 2), '0') +
           DecimalSeparator() + "00";
  }
  uint64_t hundredths = 0;
  if (shift >= 0) {
    hundredths = shift == 1 ? digits * 10 : digits;
  } else if (shift >= -15) {
    // Adding half a unit before the division rounds halves up. Shift -15 is the last that can
    // reach one hundredth: 0.005 gives (5×10^14 + 5×10^14) / 10^15 = 1, whereas anything smaller
    // by a power of ten stays 0.
    uint64_t unit = 1;
    for (int k = 0; k < -shift; ++k) unit *= 10;
    hundredths = (digits + unit / 2) / unit;
  }
  // The sign is dropped when the rounded amount is zero, so -0.004 prints "0.00". buf can be
  // reused because digits and shift have already been taken from it.
  std::snprintf(buf, sizeof buf, "%s%llu%c%02llu", v < 0 && hundredths != 0 ? "-" : "",
                static_cast<unsigned long long>(hundredths / 100), DecimalSeparator(),
                static_cast<unsigned long long>(hundredths % 100));
  return buf;
}

// Encodes one 16-bit code as UTF-8: up to 0x7F one byte, below 0x800 two, otherwise three, so
// 0x4E2D becomes E4 B8 AD. Code 0, which ClearProps writes, reads as empty text.
std::string CharText(int64_t code, bool wide) {
  if (code <= 0) return "";
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  // A narrow code from 0x80 up depends on a code page, and a surrogate is only half of a
  // character; neither can be encoded alone.
  if (!wide || (code >= 0xD800 && code <= 0xDFFF)) return "?";  // no character of its own
  std::string s;
  if (code < 0x800) {
    s += static_cast<char>(0xC0 | (code >> 6));
  } else {
    s += static_cast<char>(0xE0 | (code >> 12));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  s += static_cast<char>(0x80 | (code & 0x3F));
  return s;
}

// An ordinal outside the elements answers its digits instead of failing.
std::string ElementText(const EnumTypeInfo& e, int64_t ordinal) {
  const char* name = e.NameOf(ordinal);
  return name ? name : std::to_string(ordinal);
}

// Bit i stands for names[i], that is, for ordinal minValue + i. Mask 5 over A, B, C gives "A,C",
// without brackets; SetFromText reads the list with or without them.
std::string SetText(const EnumTypeInfo& e, int64_t mask) {
  std::string s;
  for (size_t i = 0; i < e.names.size(); ++i) {
    if (!(mask & (int64_t{1} << i))) continue;
    if (!s.empty()) s += ',';
    s += e.names[i];
  }
  return s;
}

int64_t SetFromText(const EnumTypeInfo& e, std::string_view text) {
  std::string_view s = Trim(text);
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  int64_t mask = 0;
  while (!s.empty()) {
    const size_t comma = s.find(',');
    const std::string_view item = Trim(s.substr(0, comma));
    s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
    // Empty items are passed over, so "", "[]" and "A,,B" are all accepted. A name given twice
    // sets the same bit again and changes nothing.
    if (item.empty()) continue;
    int32_t ordinal = 0;
    if (!e.Find(item, ordinal)) RaiseBadElement(item);
    // Find answers the ordinal, and bits are counted from the first element; without the
    // subtraction a type whose minValue is not 0 would set the wrong bits.
    mask |= int64_t{1} << (ordinal - e.minValue);
  }
  return mask;
}

std::string FloatText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// A variant's own text.
std::string VariantText(const PropValue& v) {
  switch (v.kind()) {
    case PropValue::Kind::kEmpty: return "";
    // A variant's boolean reads "True" or "False", unlike a Boolean property's text, which
    // PropTextOf gives as "1" or "0".
    case PropValue::Kind::kBoolean: return v.boolean() ? "True" : "False";
    case PropValue::Kind::kInteger: return std::to_string(v.integer());
    case PropValue::Kind::kFloat: return FloatText(v.floating());
    case PropValue::Kind::kText: return v.text();
    case PropValue::Kind::kObject: return std::to_string(reinterpret_cast<uintptr_t>(v.object()));
    case PropValue::Kind::kInterface: break;
  }
  RaiseVariantConversion();
}

// A variant as a whole number within b, as the variant-to-property conversion reads it.
int64_t WholeOf(const PropValue& v, Bounds b) {
  // An empty variant counts as 0 but must still pass the bounds at the end, so an enumeration
  // starting at 1 refuses it.
  int64_t n = 0;
  switch (v.kind()) {
    case PropValue::Kind::kEmpty: break;
    case PropValue::Kind::kBoolean: n = v.boolean() ? 1 : 0; break;
    case PropValue::Kind::kInteger: n = v.integer(); break;
    case PropValue::Kind::kFloat: {
      const double r = std::nearbyint(v.floating());  // the default rounding: half to even
      // Checked ahead of the cast, which is undefined for a value that does not fit. The upper end
      // is excluded because 2^63 is one too many, and the negated form also catches NaN, for which
      // both comparisons are false.
      if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) RaiseRange();
      n = static_cast<int64_t>(r);
      break;
    }
    case PropValue::Kind::kText: return ReadWhole(v.text(), b.lo, b.hi);
    default: RaiseVariantConversion();
  }
  if (n < b.lo || n > b.hi) RaiseRange();
  return n;
}

PropValue FloatFromVariant(Sort sort, const PropType& t, const PropValue& v) {
  switch (v.kind()) {
    case PropValue::Kind::kEmpty: return PropValue::Float(0);
    case PropValue::Kind::kBoolean: return PropValue::Float(v.boolean() ? 1 : 0);
    case PropValue::Kind::kInteger: return PropValue::Float(static_cast<double>(v.integer()));
    case PropValue::Kind::kFloat: return v;
    // Text takes the same reading as SetPropTextByInfo uses, so a date sort expects a date and an
    // amount may carry "," and "￥".
    case PropValue::Kind::kText: return FromText(sort, t, v.text());
    default: break;
  }
  RaiseVariantConversion();
}

// The value a property of this sort takes from a variant (AssignProps).
PropValue FromVariant(Sort sort, const PropType& t, const PropValue& v) {
  const Bounds b = BoundsOf(sort, t);
  switch (sort) {
    case Sort::kInt32:
    case Sort::kInt64:
    case Sort::kChar:
    case Sort::kWChar: return PropValue::Integer(WholeOf(v, b));
    case Sort::kString: return PropValue::Text(VariantText(v));
    case Sort::kBoolean:
    case Sort::kTriState:
    case Sort::kEnum:
      if (v.kind() == PropValue::Kind::kText) {
        int32_t ordinal = 0;
        // Names are tried ahead of numbers, so an element's name wins. Text that is neither a name
        // nor an ordinal in range raises the element error, whether it is malformed or merely too
        // large.
        if (t.elements.Find(Trim(v.text()), ordinal)) return PropValue::Integer(ordinal);
        int64_t n = 0;
        if (ReadScaled(v.text(), 0, b.lo, b.hi, n) != Read::kOk) RaiseBadElement(v.text());
        return PropValue::Integer(n);
      }
      return PropValue::Integer(WholeOf(v, b));
    case Sort::kSet:
      if (v.kind() == PropValue::Kind::kText) return PropValue::Integer(SetFromText(t.elements, v.text()));
      return PropValue::Integer(WholeOf(v, b));
    case Sort::kFloat:
    case Sort::kCurrency:
    case Sort::kDate:
    case Sort::kTime:
    case Sort::kDateTime:
      return FloatFromVariant(sort, t, v);
    case Sort::kVariant: return v;
    case Sort::kClass:
      if (v.kind() == PropValue::Kind::kObject) return v;
      // An empty variant clears an object property, as it does an interface property below; any
      // other kind leaves the switch and raises.
      if (v.kind() == PropValue::Kind::kEmpty) return PropValue::Object(nullptr);
      break;
    case Sort::kInterface:
      if (v.kind() == PropValue::Kind::kInterface) return v;
      if (v.kind() == PropValue::Kind::kEmpty) return PropValue::Interface(nullptr);
      break;
    default: break;
  }
  throw EPropertyConvertError(std::string("Invalid property type: ") + t.name);
}

// A property's value as a variant, enumerations and sets by their names (AssignProps).
PropValue VariantOf(TBusinessObject& obj, const PropInfo& info) {
  // The sorts without a variant form are refused before the getter is called. The caller sees to
  // it that the getter exists, as AssignProps does.
  const Sort sort = SortOf(info.type);
  switch (sort) {
    case Sort::kUnknown:
    case Sort::kMethod:
    case Sort::kArray:
    case Sort::kRecord: RaiseInvalidPropertyType(info.type);
    case Sort::kDynArray: RaiseVariantConversion();
    default: break;
  }
  PropValue raw = info.get(obj);
  switch (sort) {
    case Sort::kBoolean: return PropValue::Boolean(raw.integer() != 0);
    case Sort::kTriState:
    // Going by name lets two classes number their elements differently: FromVariant looks the name
    // up in the target's own type.
    case Sort::kEnum: return PropValue::Text(ElementText(info.type.elements, raw.integer()));
    case Sort::kSet: return PropValue::Text(SetText(info.type.elements, raw.integer()));
    default: return raw;
  }
}

// What ClearProps writes into a property of this sort; none where it stays.
std::optional<PropValue> EmptyValue(Sort sort, const PropType& t) {
  // Enumerations other than Boolean and TriState, objects, interfaces and variants have no empty
  // value here and answer none, which makes ClearProps leave them alone.
  int32_t ordinal = 0;
  switch (sort) {
    case Sort::kInt32:
    case Sort::kInt64:
    case Sort::kChar:  // code 0: an empty character
    case Sort::kWChar:
    case Sort::kSet: return PropValue::Integer(0);
    case Sort::kString: return PropValue::Text("");
    case Sort::kBoolean:
      // The ordinal is looked up by name instead of assumed, so a type without such an element is
      // left as it is.
      if (!t.elements.Find("FALSE", ordinal)) return std::nullopt;
      return PropValue::Integer(ordinal);
    case Sort::kTriState:
      if (!t.elements.Find("ALL", ordinal)) return std::nullopt;
      return PropValue::Integer(ordinal);
    case Sort::kDate:
    case Sort::kTime:
    case Sort::kDateTime: return PropValue::Float(kMinDateTime);
    case Sort::kFloat:
    case Sort::kCurrency: return PropValue::Float(0);
    default: return std::nullopt;
  }
}

// The text of a property's value; byName tells the lookups by name, which refuse
// the types that have no text.
std::string PropTextOf(TBusinessObject& obj, const PropInfo& info, bool byName) {
  // The first switch settles the sorts whose answer needs no value, so a method or record property
  // is answered without touching its getter. For the rest, a missing getter gives empty text.
  const Sort sort = SortOf(info.type);
  switch (sort) {
    case Sort::kRecord:
    case Sort::kArray:
    case Sort::kInterface:
      if (byName) RaiseInvalidPropertyType(info.type);
      return "";
    case Sort::kDynArray: RaiseVariantConversion();
    case Sort::kMethod: return info.type.name;
    case Sort::kUnknown: return "";
    default: break;
  }
  if (!info.get) return "";
  const PropValue v = info.get(obj);
  switch (sort) {
    case Sort::kInt32:
    case Sort::kInt64: return std::to_string(v.integer());
    case Sort::kChar:
    case Sort::kWChar: return CharText(v.integer(), sort == Sort::kWChar);
    case Sort::kString: return v.text();
    case Sort::kBoolean: {
      // The comparison goes by the element's name, not its ordinal, and yields the "1" and "0"
      // that FromText reads back. A Boolean type with other element names answers those names.
      const std::string name = ElementText(info.type.elements, v.integer());
      if (SameName(name, "TRUE")) return "1";
      if (SameName(name, "FALSE")) return "0";
      return name;
    }
    case Sort::kTriState:
    case Sort::kEnum: return ElementText(info.type.elements, v.integer());
    case Sort::kDateTime: return FormatDateTime(kPropertyDateTimeFormat, v.floating());
    case Sort::kDate: return FormatDateTime(kPropertyDateFormat, v.floating());
    case Sort::kTime: return FormatDateTime(kPropertyTimeFormat, v.floating());
    case Sort::kFloat:
    case Sort::kCurrency: return FormatAmount(v.floating());
    case Sort::kSet: return SetText(info.type.elements, v.integer());
    case Sort::kVariant: return VariantText(v);
    case Sort::kClass: return std::to_string(reinterpret_cast<uintptr_t>(v.object()));
    default: return "";
  }
}

// Whether a value of this sort can go from a property to the same property of
// another object without its variant form (AssignProps between objects of one
// class): every sort the variant rules read back unchanged.
bool PassesAsItStands(Sort sort) {
  switch (sort) {
    case Sort::kUnknown:
    case Sort::kMethod:
    case Sort::kArray:
    case Sort::kRecord:
    case Sort::kDynArray: return false;  // the variant rules refuse them
    default: return true;
  }
}

// Whether the variant rules would give v back as it is: an enumeration's
// ordinal that has an element, a set without bits beyond its elements; every
// other sort PassesAsItStands admits.
bool KeepsItsValue(Sort sort, const PropType& t, const PropValue& v) {
  switch (sort) {
    case Sort::kTriState:
    case Sort::kEnum: return t.elements.NameOf(v.integer()) != nullptr;
    case Sort::kSet: {
      const size_t n = t.elements.names.size();
      // With three elements mask 7 passes and mask 8 does not. From 63 elements on, every
      // non-negative value fits, and testing the count first avoids a shift by the full width,
      // which is undefined.
      return v.integer() >= 0 && (n >= 63 || (v.integer() >> n) == 0);
    }
    default: return true;
  }
}

// A linear search in which the first match wins, should a list hold a name twice.
const PropInfo* FindIn(std::span<const PropInfo> props, std::string_view name) noexcept {
  for (const PropInfo& p : props)
    if (SameName(p.name, name)) return &p;
  return nullptr;
}

}  // namespace

std::span<const PropInfo> TBusinessObject::PropList() const noexcept {
  if (FOwnsPropList) return ClassInfo().props;
  return {FPropList, static_cast<size_t>(FPropCount)};
}

// Searches the class's own table even after UsePropList has installed another list; FindListProp
// is the one that follows the installed list.
const PropInfo* TBusinessObject::FindClassProp(std::string_view name) const noexcept {
  return FindPublished(ClassInfo(), name);
}

const PropInfo* TBusinessObject::FindListProp(std::string_view name) const noexcept {
  return FOwnsPropList ? FindClassProp(name) : FindIn(PropList(), name);
}

// A null list changes nothing, and a negative count installs an empty list. Only the pointer is
// kept, so the array must outlive its use by this object.
void TBusinessObject::UsePropList(int32_t count, const PropInfo* list) noexcept {
  if (!list) return;
  FOwnsPropList = false;
  FPropList = list;
  FPropCount = std::max(count, 0);
}

// A property without a setter, or of a sort without a label, is passed over in silence. When the
// text cannot be converted, the exception leaves before the setter runs, so the property keeps its
// value.
void TBusinessObject::SetPropTextByInfo(const PropInfo& info, const std::string& text) {
  if (!info.set) return;
  const SortInfo& sort = InfoOf(info.type);
  if (!sort.label) return;
  // A string needs no conversion and cannot fail one, so it goes straight to the typed setter
  // without being wrapped in a PropValue.
  if (sort.sort == Sort::kString && info.setText) return info.setText(*this, text);
  // The property's full name is only for the failure's message.
  auto qualified = [&] { return std::string(ClassInfo().className) + "." + info.name; };
  PropValue value;
  try {
    value = FromText(sort.sort, info.type, text);
  } catch (const ERangeError&) {
    // Caught ahead of Exception so that a number out of range gets its own message instead of the
    // one about a wrong format.
    throw ERangeError(Format(kRangeMessage, {qualified(), text}));
  } catch (const Exception&) {
    RaiseSameKind(Format(kFormatMessage, {qualified(), text, sort.label}));
  }
  // Stands outside the try block on purpose: an exception from the setter itself reaches the
  // caller unchanged, not reworded as a format failure.
  info.set(*this, value);
}

void TBusinessObject::TakePropTextByInfo(const PropInfo& info, std::string&& text) {
  // Only a string property with takeText can consume the text. In the other cases the text is
  // passed on as a constant reference and the caller's string stays intact.
  if (info.set && info.takeText && InfoOf(info.type).sort == Sort::kString) return info.takeText(*this, std::move(text));
  SetPropTextByInfo(info, text);
}

std::string TBusinessObject::GetTag() { return FTag; }

int32_t TBusinessObject::GetRefCount() { return RefCount(); }

int32_t TBusinessObject::GetPropDataType(int32_t index) {
  const auto props = PropList();
  // -1 is also the code of an unknown sort, so the answer alone does not tell a bad index from a
  // type without a code.
  if (index < 0 || static_cast<size_t>(index) >= props.size()) return -1;
  return InfoOf(props[static_cast<size_t>(index)].type).code;
}

int32_t TBusinessObject::GetPropDataTypeByName(const std::string& name) {
  const PropInfo* p = FindListProp(name);
  return p ? InfoOf(p->type).code : -1;
}

int32_t TBusinessObject::GetPropCount() { return static_cast<int32_t>(PropList().size()); }

std::string TBusinessObject::GetPropName(int32_t index) {
  const auto props = PropList();
  if (index < 0 || static_cast<size_t>(index) >= props.size()) return "";
  return props[static_cast<size_t>(index)].name;
}

std::string TBusinessObject::GetPropText(int32_t index) {
  const auto props = PropList();
  if (index < 0 || static_cast<size_t>(index) >= props.size()) return "";
  return PropTextOf(*this, props[static_cast<size_t>(index)], false);
}

// Differs from GetPropText in more than the lookup: an unknown name gives empty text, but a
// record, array or interface property raises here, where the call by index answers "".
std::string TBusinessObject::GetPropTextByName(const std::string& name) {
  const PropInfo* p = FindClassProp(name);
  return p ? PropTextOf(*this, *p, true) : "";
}

void TBusinessObject::SetTag(const std::string& value) { FTag = value; }

void TBusinessObject::SetPropText(int32_t index, const std::string& text) {
  const auto props = PropList();
  // Writing by a bad index raises, although reading by one answers empty text; SetPropTextByName
  // ignores an unknown name.
  if (index < 0 || static_cast<size_t>(index) >= props.size()) RaiseListIndexError(index);
  SetPropTextByInfo(props[static_cast<size_t>(index)], text);
}

void TBusinessObject::SetPropTextByName(const std::string& name, const std::string& text) {
  if (const PropInfo* p = FindClassProp(name)) SetPropTextByInfo(*p, text);
}

TBusinessObject* TBusinessObject::GetObject() { return this; }

// Walks this object's list and looks each name up in the source's class, so properties the source
// lacks keep their values. If a conversion raises midway, those already copied stay copied.
void TBusinessObject::AssignProps(IBusinessObject* source) {
  const ComPtr<IBusinessObject> keep(source);  // the source lives through the copy
  TBusinessObject* from = source ? source->GetObject() : nullptr;
  if (!from) throw Exception(kNoSourceMessage);
  // Between objects of one class each property is its own counterpart.
  const bool oneClass = FOwnsPropList && from->ClassInfo().props.data() == ClassInfo().props.data();
  for (const PropInfo& p : PropList()) {
    if (!p.set) continue;
    const PropInfo* counterpart = oneClass ? &p : from->FindClassProp(p.name);
    if (!counterpart || !counterpart->get) continue;
    // The property's own copy routine comes first; when it answers false, the value takes the
    // general way below.
    if (counterpart == &p && p.copy && p.copy(p, *this, *from)) continue;
    const Sort sort = SortOf(p.type);
    if (counterpart == &p && PassesAsItStands(sort)) {
      PropValue raw = p.get(*from);
      // A value the variant rules would alter or refuse, such as an ordinal without an element, is
      // not written raw but goes through the conversion below, where it gets the same treatment as
      // between different classes.
      if (KeepsItsValue(sort, p.type, raw)) {
        p.set(*this, raw);
        continue;
      }
    }
    p.set(*this, FromVariant(sort, p.type, VariantOf(*from, *counterpart)));
  }
}

// Writes through the setters, so whatever a setter does besides storing happens here too.
// Read-only properties are skipped.
void TBusinessObject::ClearProps() {
  for (const PropInfo& p : PropList()) {
    if (!p.set) continue;
    if (std::optional<PropValue> empty = EmptyValue(SortOf(p.type), p.type)) p.set(*this, *empty);
  }
}

// Asks the class's table, so with an installed list a name may exist here while IndexOfProp
// answers -1.
bool TBusinessObject::HasProp(const std::string& name) {
  return !name.empty() && FindClassProp(name) != nullptr;
}

int32_t TBusinessObject::IndexOfProp(const std::string& name) {
  const auto props = PropList();
  // The index is the distance from the start of PropList, so the pointer must come from that same
  // list; FindClassProp would not do once UsePropList has installed another.
  const PropInfo* p = FindListProp(name);
  return p ? static_cast<int32_t>(p - props.data()) : -1;
}

}  // namespace vv
