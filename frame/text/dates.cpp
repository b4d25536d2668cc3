#include "frame/text/dates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frame/clock.h"
#include "frame/exceptions.h"
#include "frame/frame_state.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "support/gbk.h"

namespace vv {
namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Two-digit years are widened into the century window that ends this many years
// after the current one.
constexpr int kTwoDigitYearWindow = 50;

constexpr const char* kDateConvertFailedFmt = "%s转为日期失败，当前日期格式：%s";

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil algorithms).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

// A date-time split into whole days (towards zero) and milliseconds of the day,
// both from one rounding so that 23:59:59.9996 carries into the next day.
struct Split {
  int64_t days;
  int64_t msec;
};

// Whole days of 0100-01-01 and 9999-12-31, the ends of the calendar.
constexpr int64_t kFirstDay = -657434;
constexpr int64_t kLastDay = 2958465;

// Whether dt lies inside the calendar, and the split when it does: the day
// arithmetic below holds only there (a value of 1e300 or NaN has no day at all).
bool TrySplit(TDateTime dt, Split& out) {
  if (!std::isfinite(dt) || std::fabs(dt) > static_cast<double>(kLastDay + 2)) return false;
  const int64_t total = std::llround(dt * static_cast<double>(kMSecsPerDay));
  out = {total / kMSecsPerDay, (total < 0 ? -total : total) % kMSecsPerDay};
  return out.days >= kFirstDay && out.days <= kLastDay;
}

Split SplitDateTime(TDateTime dt) {
  Split split{};
  if (!TrySplit(dt, split)) throw EConvertError("Invalid date and time value");
  return split;
}

// Days before 1899-12-30 carry the time of day as a positive fraction subtracted.
TDateTime Combine(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

// --- FormatDateTime -----------------------------------------------------------

constexpr const char* kShortMonthNames[12] = {"1月", "2月", "3月", "4月", "5月", "6月",
                                              "7月", "8月", "9月", "10月", "11月", "12月"};
constexpr const char* kLongMonthNames[12] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                             "七月", "八月", "九月", "十月", "十一月", "十二月"};
constexpr const char* kShortDayNames[7] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
constexpr const char* kLongDayNames[7] = {"星期日", "星期一", "星期二", "星期三",
                                          "星期四", "星期五", "星期六"};

std::string Number(int value, int minDigits) {
  std::string s = std::to_string(value);
  if (s.size() < static_cast<size_t>(minDigits)) s.insert(0, minDigits - s.size(), '0');
  return s;
}

struct Parts {
  int year, month, day, hour, minute, second, msec, dayOfWeek;
  bool hasTime;
};

void AppendFormatted(std::string& out, std::string_view fmt, const Parts& p,
                     const TFormatSettings& settings, int depth) {
  // Nested formats (short date inside "ddddd", ...) cannot loop, but a format that
  // names itself through the settings must not recurse without end.
  if (depth > 2) return;
  char lastToken = 0;
  size_t i = 0;
  auto count = [&](char upper) {
    size_t n = 1;
    while (i < fmt.size() && UpperAscii(fmt[i]) == upper) ++i, ++n;
    return static_cast<int>(n);
  };
  while (i < fmt.size()) {
    char starter = fmt[i++];
    char token = UpperAscii(starter);
    if (token >= 'A' && token <= 'Z') {
      // "m" right after an hour means minutes.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    switch (token) {
      case 'Y': {
        int n = count('Y');
        out += n <= 2 ? Number(p.year % 100, 2) : Number(p.year, 4);
        break;
      }
      case 'M': {
        int n = count('M');
        if (n <= 2) out += Number(p.month, n);
        else out += n == 3 ? kShortMonthNames[p.month - 1] : kLongMonthNames[p.month - 1];
        break;
      }
      case 'D': {
        int n = count('D');
        if (n <= 2) out += Number(p.day, n);
        else if (n == 3) out += kShortDayNames[p.dayOfWeek];
        else if (n == 4) out += kLongDayNames[p.dayOfWeek];
        else AppendFormatted(out, n == 5 ? settings.shortDateFormat : settings.longDateFormat, p,
                             settings, depth + 1);
        break;
      }
      case 'H':
        out += Number(p.hour, std::min(count('H'), 2));
        break;
      case 'N': {
        // Minutes written as "m"/"mm" after an hour count in M, as "n"/"nn" in N.
        int n = count(starter == 'n' || starter == 'N' ? 'N' : 'M');
        out += Number(p.minute, std::min(n, 2));
        break;
      }
      case 'S':
        out += Number(p.second, std::min(count('S'), 2));
        break;
      case 'Z':
        out += Number(p.msec, std::min(count('Z'), 3));
        break;
      case 'T':
        AppendFormatted(out, count('T') == 1 ? settings.shortTimeFormat : settings.longTimeFormat, p,
                        settings, depth + 1);
        break;
      case 'C':
        count('C');
        AppendFormatted(out, settings.shortDateFormat, p, settings, depth + 1);
        if (p.hasTime) {
          out += ' ';
          AppendFormatted(out, settings.longTimeFormat, p, settings, depth + 1);
        }
        break;
      case '/':
        out += settings.dateSeparator;
        break;
      case ':':
        out += settings.timeSeparator;
        break;
      case '\'':
      case '"': {
        size_t end = fmt.find(starter, i);
        if (end == std::string_view::npos) end = fmt.size();
        out.append(fmt.substr(i, end - i));
        i = end < fmt.size() ? end + 1 : end;
        break;
      }
      default:
        out += starter;
    }
  }
}

// --- reading ------------------------------------------------------------------

// Cursor over the text being read; every scan skips the blanks before its item.
struct Scanner {
  std::string_view s;
  size_t pos = 0;

  void SkipBlanks() {
    while (pos < s.size() && s[pos] == ' ') ++pos;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos >= s.size();
  }
  // One to four digits (more than four is no number of a date or a time).
  bool Number(int& value, int& digits) {
    SkipBlanks();
    value = 0;
    digits = 0;
    while (pos < s.size() && IsDigit(s[pos])) {
      if (++digits > 4) return false;
      value = value * 10 + (s[pos++] - '0');
    }
    return digits > 0;
  }
  bool Char(char c) {
    SkipBlanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
};

enum class DateOrder { kDMY, kMDY, kYMD };

DateOrder OrderOf(std::string_view shortDateFormat) {
  for (char c : shortDateFormat) {
    switch (UpperAscii(c)) {
      case 'D': return DateOrder::kDMY;
      case 'M': return DateOrder::kMDY;
      case 'Y': return DateOrder::kYMD;
      default: break;
    }
  }
  return DateOrder::kYMD;
}

int CurrentYear() {
  int y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

bool ScanDate(Scanner& sc, TDateTime& out, const TFormatSettings& settings) {
  int n1, n2, n3, l1, l2, l3;
  if (!sc.Number(n1, l1) || !sc.Char(settings.dateSeparator) || !sc.Number(n2, l2)) return false;
  int year, month, day, yearDigits;
  DateOrder order = OrderOf(settings.shortDateFormat);
  if (sc.Char(settings.dateSeparator)) {
    if (!sc.Number(n3, l3)) return false;
    switch (order) {
      case DateOrder::kDMY: day = n1, month = n2, year = n3, yearDigits = l3; break;
      case DateOrder::kMDY: month = n1, day = n2, year = n3, yearDigits = l3; break;
      case DateOrder::kYMD: year = n1, month = n2, day = n3, yearDigits = l1; break;
    }
    if (yearDigits <= 2) {
      int base = CurrentYear() - kTwoDigitYearWindow;
      year += base / 100 * 100;
      if (year < base) year += 100;
    }
  } else {
    // Month and day alone: this year.
    year = CurrentYear();
    if (order == DateOrder::kDMY) day = n1, month = n2;
    else month = n1, day = n2;
  }
  return TryEncodeDate(year, month, day, out);
}

bool ScanTime(Scanner& sc, TDateTime& out, const TFormatSettings& settings) {
  int hour, minute, second = 0, msec = 0, digits;
  if (!sc.Number(hour, digits) || !sc.Char(settings.timeSeparator) || !sc.Number(minute, digits))
    return false;
  if (sc.Char(settings.timeSeparator)) {
    if (!sc.Number(second, digits)) return false;
    if (sc.Char(settings.decimalSeparator) && !sc.Number(msec, digits)) return false;
  }
  return sc.AtEnd() && TryEncodeTime(hour, minute, second, msec, out);
}

[[noreturn]] void RaiseInvalidDateTime(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid date and time");
}

// Whether s is its own normal form: blanks, digits, ":" and at most two "-",
// no blank at either end, and not eight characters without a separator. Such a
// text (the stored form "yyyy-mm-dd hh:nn:ss" among them) comes through every
// step below unchanged, so it need not go through them.
bool IsOwnNormalForm(std::string_view s) {
  if (s.empty() || s.front() == ' ' || s.back() == ' ') return false;
  int dashes = 0;
  for (char c : s) {
    if (c == '-') ++dashes;
    else if (c != ' ' && c != ':' && (c < '0' || c > '9')) return false;
  }
  return dashes <= 2 && !(s.size() == 8 && dashes == 0);
}

// The normal form of a date text for the tolerant reading: eight characters
// without separators become yyyy-mm-dd; any other text is trimmed and its
// separators and date words become "-"; then only blanks, digits, ":" and the
// first two "-" stay. Lengths and the pass work on GBK bytes, as the text is
// 8-bit there: a character GBK holds in two bytes counts two.
std::string NormaliseDateText(const std::string& s) {
  if (IsOwnNormalForm(s)) return s;
  std::string work = ToGbk(s).bytes;
  if (work.size() == 8 && work.find_first_of("-/.") == std::string::npos) {
    // Eight characters without separators: yyyymmdd, untrimmed.
    work = work.substr(0, 4) + "-" + work.substr(4, 2) + "-" + work.substr(6, 2);
  } else {
    // The Chinese date words are replaced on the UTF-8 form, where no match can
    // straddle two characters.
    std::string text = FromGbk(TrimView(work));
    struct Replacement {
      std::string_view from;
      std::string_view to;
    };
    static constexpr Replacement kReplacements[] = {{".", "-"}, {"/", "-"}, {"年", "-"}, {"月", "-"}, {"日", ""}};
    for (const auto& r : kReplacements) {
      for (size_t at = text.find(r.from); at != std::string::npos; at = text.find(r.from, at + r.to.size()))
        text.replace(at, r.from.size(), r.to);
    }
    work = ToGbk(text).bytes;
  }
  // No byte of a two-byte GBK character is a blank, a digit, ":" or "-", so what
  // stays is plain ASCII.
  std::string kept;
  int dashes = 0;
  for (char c : work) {
    bool keep = c == ' ' || c == ':' || (c >= '0' && c <= '9') || (c == '-' && ++dashes <= 2);
    if (keep) kept += c;
  }
  return FromGbk(kept);
}

// The text read with the process's settings, else its normal form with the
// module's; the normal form is left in `normalised` when the first reading failed.
bool TryTolerant(const std::string& s, TDateTime& out, std::string& normalised) {
  if (TryStrToDateTime(s, out, ProcessFormatSettings())) return true;
  normalised = NormaliseDateText(s);
  return TryStrToDateTime(normalised, out, ModuleFormatSettings());
}

}  // namespace

TFormatSettings UserLocaleSettings() { return TFormatSettings{}; }

namespace {

// The two settings of the process, kept in the frame's state: the module's fixed
// ones and those the process may change.
struct DateSettingsState {
  const TFormatSettings module = [] {
    TFormatSettings s = UserLocaleSettings();
    s.dateSeparator = '-';
    s.timeSeparator = ':';
    s.shortDateFormat = "yyyy-m-d";
    s.longDateFormat = "yyyy-mm-dd";
    s.shortTimeFormat = "hh:nn:ss";
    s.timeAMString.clear();
    s.timePMString.clear();
    return s;
  }();
  TFormatSettings process = UserLocaleSettings();
};

}  // namespace

const TFormatSettings& ModuleFormatSettings() { return FrameOwned<DateSettingsState>().module; }

TFormatSettings& ProcessFormatSettings() { return FrameOwned<DateSettingsState>().process; }

void UseClientFormatSettings() {
  TFormatSettings& settings = ProcessFormatSettings();
  settings.dateSeparator = '-';
  settings.timeSeparator = ':';
  settings.timeAMString.clear();
  settings.timePMString.clear();
  settings.longDateFormat = "yyyy-MM-dd";
  settings.shortTimeFormat = "hh:nn:ss";
}

bool IsValidDateTime(TDateTime dt) {
  Split split{};
  return TrySplit(dt, split);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  out = static_cast<TDateTime>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                               kEpochOffset);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    return false;
  out = static_cast<TDateTime>(((hour * 60 + minute) * 60 + second) * 1000 + msec) /
        static_cast<TDateTime>(kMSecsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime dt;
  if (!TryEncodeDate(year, month, day, dt)) throw EConvertError("Invalid argument to date encode");
  return dt;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime dt;
  if (!TryEncodeTime(hour, minute, second, msec, dt)) throw EConvertError("Invalid argument to time encode");
  return dt;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  CivilFromDays(SplitDateTime(dt).days + kEpochOffset, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec) {
  int64_t ms = SplitDateTime(dt).msec;
  msec = static_cast<int>(ms % 1000);
  second = static_cast<int>(ms / 1000 % 60);
  minute = static_cast<int>(ms / 60000 % 60);
  hour = static_cast<int>(ms / 3600000);
}

TDateTime DateOf(TDateTime dt) { return static_cast<TDateTime>(SplitDateTime(dt).days); }

TDateTime TimeOf(TDateTime dt) {
  return static_cast<TDateTime>(SplitDateTime(dt).msec) / static_cast<TDateTime>(kMSecsPerDay);
}

std::string FormatDateTime(std::string_view fmt, TDateTime dt, const TFormatSettings& settings) {
  Parts p{};
  DecodeDate(dt, p.year, p.month, p.day);
  DecodeTime(dt, p.hour, p.minute, p.second, p.msec);
  int64_t days = SplitDateTime(dt).days + kEpochOffset;  // 1970-01-01 was a Thursday
  p.dayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7);
  p.hasTime = SplitDateTime(dt).msec != 0;
  std::string out;
  AppendFormatted(out, fmt.empty() ? std::string_view("c") : fmt, p, settings, 0);
  return out;
}

std::string FormatDateTime(std::string_view fmt, TDateTime dt) {
  return FormatDateTime(fmt, dt, ProcessFormatSettings());
}

bool TryStrToDateTime(std::string_view s, TDateTime& out, const TFormatSettings& settings) {
  TDateTime date = 0, time = 0;
  Scanner sc{s};
  if (ScanDate(sc, date, settings) && (sc.AtEnd() || ScanTime(sc, time, settings))) {
    out = Combine(date, time);
    return true;
  }
  Scanner timeOnly{s};
  if (ScanTime(timeOnly, time, settings)) {
    out = time;
    return true;
  }
  return false;
}

TDateTime StrToDateTimeEx(const std::string& s) {
  TDateTime dt;
  std::string normalised;
  if (TryTolerant(s, dt, normalised)) return dt;
  // Last, the user's own locale, which the process may have changed meanwhile.
  TFormatSettings locale = UserLocaleSettings();
  if (TryStrToDateTime(normalised, dt, locale)) return dt;
  LogMsg(Format(kDateConvertFailedFmt, {normalised, locale.shortDateFormat}));
  RaiseInvalidDateTime(normalised);
}

TDateTime StrToDateEx(const std::string& s) { return StrToDateTimeEx(s); }

TDateTime StrToTimeEx(const std::string& s) { return StrToDateTimeEx(s); }

TDateTime StrToDateTimeDefEx(const std::string& s, TDateTime def) {
  TDateTime dt;
  std::string normalised;
  return TryTolerant(s, dt, normalised) ? dt : def;
}

TDateTime StrToDateDefEx(const std::string& s, TDateTime def) { return StrToDateTimeDefEx(s, def); }

}  // namespace vv
