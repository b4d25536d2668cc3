// The date readers and FormatDateTime. Piece 1: a text to read; piece 2: a format;
// the first eight bytes of piece 3: a raw date-time value.
#include <cstring>

#include "frame/exceptions.h"
#include "frame/text/dates.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvfuzz::FuzzHost();
  const std::vector<std::string> p = vvfuzz::Pieces(vvfuzz::AsText(data, size), 3);
  const std::string& text = p[0];
  const std::string& fmt = p[1].substr(0, 64);  // a longer format only repeats tokens

  auto readable = [&](vv::TDateTime dt, const char* reader) {
    if (!vv::IsValidDateTime(dt)) vvfuzz::Fail(std::string(reader) + " answered a value outside the calendar");
    (void)vv::FormatDateTime(fmt, dt, vv::ModuleFormatSettings());
  };
  vv::TDateTime dt = 0;
  for (const vv::TFormatSettings& settings : {vv::ModuleFormatSettings(), vv::UserLocaleSettings()})
    if (vv::TryStrToDateTime(text, dt, settings)) readable(dt, "TryStrToDateTime");
  readable(vv::StrToDateTimeDefEx(text, 0), "StrToDateTimeDefEx");
  try {
    readable(vv::StrToDateTimeEx(text), "StrToDateTimeEx");
  } catch (const vv::EConvertError&) {
  }

  double raw = 0;
  std::memcpy(&raw, p[2].data(), std::min(sizeof raw, p[2].size()));
  try {
    (void)vv::FormatDateTime(fmt, raw, vv::UserLocaleSettings());
    if (!vv::IsValidDateTime(raw)) vvfuzz::Fail("a value outside the calendar was formatted");
  } catch (const vv::EConvertError&) {
    if (vv::IsValidDateTime(raw)) vvfuzz::Fail("a value inside the calendar was refused");
  }
  vvfuzz::ResetHost();
  return 0;
}
