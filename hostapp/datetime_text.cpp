#include "hostapp/datetime_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vvhost {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Days from 1970-01-01 back to 1899-12-30, the day TDateTime counts from.
constexpr int64_t kEpochShift = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// A small cursor over the text: digits and single separators.
struct Reader {
  std::string_view s;
  size_t pos = 0;

  bool AtEnd() const { return pos >= s.size(); }
  // Between minDigits and maxDigits decimal digits.
  bool Number(int minDigits, int maxDigits, int64_t& out) {
    out = 0;
    int n = 0;
    while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
      out = out * 10 + (s[pos] - '0');
      ++pos;
      ++n;
    }
    return n >= minDigits;
  }
  bool Char(char a, char b = '\0') {
    if (pos < s.size() && (s[pos] == a || (b != '\0' && s[pos] == b))) {
      ++pos;
      return true;
    }
    return false;
  }
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string DateTimeToText(vv::TDateTime dt) {
  if (!std::isfinite(dt) || std::fabs(dt) > 3.0e6) return {};
  // The whole part is the day and the fraction the time of day counted forward,
  // on both sides of the epoch.
  double whole = std::trunc(dt);
  int64_t day = static_cast<int64_t>(whole);
  int64_t secs = std::llround(std::fabs(dt - whole) * kSecondsPerDay);
  if (secs >= kSecondsPerDay) {
    secs -= kSecondsPerDay;
    day += 1;
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(day - kEpochShift, y, m, d);
  if (y < 1 || y > 9999) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(y), m, d,
                static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  return buf;
}

bool TextToDateTime(std::string_view text, vv::TDateTime& out) {
  Reader r{Trim(text)};
  int64_t y, mo, d, h = 0, mi = 0, sec = 0;
  if (!r.Number(4, 4, y) || !r.Char('-', '/') || !r.Number(1, 2, mo) || !r.Char('-', '/') ||
      !r.Number(1, 2, d))
    return false;
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, static_cast<unsigned>(mo)))
    return false;
  double fraction = 0;
  if (!r.AtEnd()) {
    if (!r.Char(' ', 'T')) return false;
    while (r.Char(' ')) {
    }
    if (!r.Number(1, 2, h) || !r.Char(':') || !r.Number(1, 2, mi)) return false;
    if (r.Char(':')) {
      if (!r.Number(1, 2, sec)) return false;
      if (r.Char('.')) {
        int64_t digits;
        size_t start = r.pos;
        if (!r.Number(1, 9, digits)) return false;
        fraction = static_cast<double>(digits) / std::pow(10.0, static_cast<double>(r.pos - start));
      }
    }
    if (!r.AtEnd() || h > 23 || mi > 59 || sec > 59) return false;
  }
  int64_t day = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) + kEpochShift;
  int64_t secs = h * 3600 + mi * 60 + sec + std::llround(fraction);
  if (secs >= kSecondsPerDay) {  // 23:59:59.5 rounds into the next day
    secs -= kSecondsPerDay;
    day += 1;
  }
  const double time = static_cast<double>(secs) / kSecondsPerDay;
  out = day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
  return true;
}

}  // namespace vvhost
