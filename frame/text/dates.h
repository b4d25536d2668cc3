// Dates and times: TDateTime is a double of days since 1899-12-30 (the fraction is
// the time of day), the format settings of the process, the module and the user's
// locale, FormatDateTime and the tolerant readers. Nothing here reads the process
// locale: the user's locale is that of a Chinese (PRC) desktop, fixed in the code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vv {

using TDateTime = double;

// 0100-01-01 00:00:00, the smallest date-time.
inline constexpr TDateTime kMinDateTime = -657434.0;

// The text forms of dates and times that the library writes: stored in the
// database, and given as property text.
inline constexpr const char* kStoredDateTimeFormat = "yyyy-mm-dd hh:nn:ss";
inline constexpr const char* kPropertyDateTimeFormat = "yyyy-MM-dd hh:mm:ss";
inline constexpr const char* kPropertyDateFormat = "yyyy-MM-dd";
inline constexpr const char* kPropertyTimeFormat = "hh:mm:ss";

struct TFormatSettings {
  char dateSeparator = '/';
  char timeSeparator = ':';
  std::string shortDateFormat = "yyyy/M/d";
  std::string longDateFormat = "yyyy'年'M'月'd'日'";
  std::string shortTimeFormat = "H:mm";
  std::string longTimeFormat = "H:mm:ss";
  std::string timeAMString;
  std::string timePMString;
  char decimalSeparator = '.';
  char thousandSeparator = ',';
};

// A fresh copy of the user's default locale settings (the PRC desktop's).
TFormatSettings UserLocaleSettings();
// The module's settings: the user's locale with "-", ":", "yyyy-m-d", "yyyy-mm-dd",
// "hh:nn:ss" and empty morning and afternoon markers.
const TFormatSettings& ModuleFormatSettings();
// The process's current settings, which the withholding manager changes at start.
TFormatSettings& ProcessFormatSettings();
// The client's own settings in the process's: "-" and ":" as separators, no
// morning and afternoon markers, long dates "yyyy-MM-dd", short times "hh:nn:ss".
void UseClientFormatSettings();

// Whether dt is a finite value from 0100-01-01 to 9999-12-31 23:59:59.999. Every
// decoding, DateOf, TimeOf and FormatDateTime raise EConvertError for any other.
bool IsValidDateTime(TDateTime dt);

// Years 100 to 9999 only: a date these make decodes again.
TDateTime EncodeDate(int year, int month, int day);  // raises EConvertError when invalid
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);

// The platform's FormatDateTime: yyyy yy, m mm (month; minutes right after an
// hour: "hh:mm"), mmm mmmm (month names), d dd, ddd dddd (day names), ddddd
// dddddd (the settings' short and long date), h hh, n nn, s ss, z zzz, t tt (the
// settings' short and long time), c (short date, and the long time when the time
// is not 0); letters in either case; "/" the date separator and ":" the time
// separator of settings; 'quoted' and "quoted" text literal; other characters as
// they stand. An empty fmt is "c".
std::string FormatDateTime(std::string_view fmt, TDateTime dt, const TFormatSettings& settings);
// The same with the process's current settings.
std::string FormatDateTime(std::string_view fmt, TDateTime dt);

// The platform's reading with the given settings: a date in the order of the
// short date format with the settings' date separator, a date followed by a blank
// and a time, or a time alone (hours and minutes, optional seconds, ":" the
// settings' time separator). False when the text does not read.
bool TryStrToDateTime(std::string_view s, TDateTime& out, const TFormatSettings& settings);

// Tolerant readers (UTF-8 in; lengths that the rules count in bytes are counted
// in GBK bytes). StrToDateTimeEx tries the process settings, then the normalised
// text with the module settings, then with a fresh copy of the user's locale,
// then logs "%s转为日期失败，当前日期格式：%s" and raises EConvertError.
TDateTime StrToDateTimeEx(const std::string& s);
TDateTime StrToDateEx(const std::string& s);  // the whole value: the time is kept
TDateTime StrToTimeEx(const std::string& s);  // the whole value: the date is kept
// The same without the locale retry and without logging: def when nothing reads.
TDateTime StrToDateTimeDefEx(const std::string& s, TDateTime def);
TDateTime StrToDateDefEx(const std::string& s, TDateTime def);

}  // namespace vv
