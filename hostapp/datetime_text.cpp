#include "hostapp/datetime_text.h"

#include <cmath>
#include <cstdint>

#include "frame/text/text.h"

namespace vvhost {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// A small cursor over the text: digits and single separators.
struct Reader {
  std::string_view s;
  size_t pos = 0;

  bool AtEnd() const { return pos >= s.size(); }
  // Between minDigits and maxDigits decimal digits.
  bool Number(int minDigits, int maxDigits, int64_t& out) {
    out = 0;
    int n = 0;
    while (pos < s.size() && n < maxDigits && vv::IsDigit(s[pos])) {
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

}  // namespace

std::string DateTimeToText(vv::TDateTime dt) {
  if (!vv::IsValidDateTime(dt)) return {};
  // Rounded to whole seconds first; the fraction counts forward from midnight on
  // both sides of the epoch, so a time that rounds up carries into the next day.
  double whole = std::trunc(dt);
  int64_t secs = std::llround(std::fabs(dt - whole) * kSecondsPerDay);
  if (secs >= kSecondsPerDay) {
    secs -= kSecondsPerDay;
    whole += 1;
  }
  if (!vv::IsValidDateTime(whole)) return {};  // the last second of 9999 rounded up
  int y = 0, m = 0, d = 0;
  vv::DecodeDate(whole, y, m, d);
  // "yyyy-mm-dd hh:nn:ss", each field zero-padded; a valid date has a year of
  // four digits at most.
  std::string text = "0000-00-00 00:00:00";
  auto put = [&](size_t end, int64_t value) {
    for (size_t at = end; value > 0; value /= 10) text[--at] = static_cast<char>('0' + value % 10);
  };
  put(4, y);
  put(7, m);
  put(10, d);
  put(13, secs / 3600);
  put(16, secs / 60 % 60);
  put(19, secs % 60);
  return text;
}

bool TextToDateTime(std::string_view text, vv::TDateTime& out) {
  Reader r{vv::TrimView(text)};
  int64_t y, mo, d, h = 0, mi = 0, sec = 0;
  if (!r.Number(4, 4, y) || !r.Char('-', '/') || !r.Number(1, 2, mo) || !r.Char('-', '/') ||
      !r.Number(1, 2, d))
    return false;
  vv::TDateTime date = 0;
  if (!vv::TryEncodeDate(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d), date)) return false;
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
  int64_t secs = h * 3600 + mi * 60 + sec + std::llround(fraction);
  if (secs >= kSecondsPerDay) {  // 23:59:59.5 rounds into the next day
    secs -= kSecondsPerDay;
    date += 1;
  }
  const double time = static_cast<double>(secs) / kSecondsPerDay;
  out = date >= 0 ? date + time : date - time;
  return true;
}

}  // namespace vvhost
