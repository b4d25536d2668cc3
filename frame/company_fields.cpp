#include "frame/company_fields.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "frame/business_object.h"
#include "frame/exceptions.h"
#include "frame/text/dates.h"
#include "frame/text/text.h"

namespace vv {

namespace {

// The property type codes whose NULL column reads as "0", and those that read as
// the zero date-time.
constexpr int kIntegerTypeCodes[] = {0, 8};
constexpr int kDateTypeCodes[] = {4, 5, 6};

template <size_t N>
bool OneOf(int code, const int (&codes)[N]) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

}  // namespace

std::optional<int64_t> BareIntegerOf(uint8_t valueType, const std::string& text) {
  if (valueType != kBareValue || text.empty()) return std::nullopt;
  int64_t n = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, n);
  if (ec != std::errc() || at != end) return std::nullopt;
  return n;
}

std::string NullPropText(int typeCode) {
  if (OneOf(typeCode, kIntegerTypeCodes)) return "0";
  if (OneOf(typeCode, kDateTypeCodes)) return FormatDateTime(kStoredDateTimeFormat, 0.0);
  return "";
}

void SetStoredColumn(TBusinessObject& object, const PropInfo& prop, const CompanyField& field, const std::string& text,
                     bool isNull, const std::string& nullText) {
  if (isNull) return object.SetPropTextByInfo(prop, nullText);
  if (field.readRule != kUnreadableIsZero) return object.SetPropTextByInfo(prop, text);
  if (TrimView(text).empty()) return object.SetPropTextByInfo(prop, nullText);
  try {
    object.SetPropTextByInfo(prop, text);
  } catch (const Exception&) {
    // The reader has logged the text it could not take.
    object.SetPropTextByInfo(prop, nullText);
  }
}

}  // namespace vv
