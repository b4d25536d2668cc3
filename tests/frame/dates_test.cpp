#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "frame/clock.h"
#include "frame/exceptions.h"
#include "frame/text/dates.h"
#include "tests/common/fixed_clock.h"
#include "tests/common/format_settings_guard.h"
#include "tests/common/frame_fixture.h"

namespace {

using vv::TDateTime;
using Kind = vvhost::Debugger::Kind;

struct Stamp {
  int year, month, day, hour, minute, second;
};

// A value is whole days plus a fraction of a day, so the two parts simply add. For 1899-12-30 the
// date part is 0 and only the time remains, which is how a text such as 13:45 is expected to read.
TDateTime At(const Stamp& s) { return vv::EncodeDate(s.year, s.month, s.day) + vv::EncodeTime(s.hour, s.minute, s.second); }

// The clock stands on one day, so that two-digit years and dates without a year
// read the same whatever the day the tests run.
class DatesTest : public vvtest::FrameTest {
 private:
  vvtest::FixedClock clock_{vv::EncodeDate(2025, 6, 15)};
};

// Day 0 is 1899-12-30, so 1900-01-01 is 2.0. Each row is checked in both directions, and exact
// comparison is fine because whole day numbers of this size have no rounding in a double.
TEST(DateEncoding, CountsDaysFrom18991230) {
  struct Case {
    const char* name;
    int year, month, day;
    TDateTime expected;
  } const cases[] = {
      {"zero day", 1899, 12, 30, 0.0},
      {"first of 1900", 1900, 1, 1, 2.0},
      {"a day of 2024", 2024, 3, 5, 45356.0},
      {"smallest date", 100, 1, 1, vv::kMinDateTime},
      {"leap day", 2000, 2, 29, 36585.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vv::EncodeDate(c.year, c.month, c.day), c.expected) << c.name;
    int y, m, d;
    vv::DecodeDate(c.expected, y, m, d);
    EXPECT_EQ(y, c.year) << c.name;
    EXPECT_EQ(m, c.month) << c.name;
    EXPECT_EQ(d, c.day) << c.name;
  }
}

TEST(DateEncoding, InvalidParts_RaiseConvertError) {
  EXPECT_THROW(vv::EncodeDate(2023, 2, 29), vv::EConvertError);
  EXPECT_THROW(vv::EncodeDate(2024, 13, 1), vv::EConvertError);
  EXPECT_THROW(vv::EncodeDate(0, 1, 1), vv::EConvertError);
  // Hour 24 is refused rather than taken as midnight of the next day.
  EXPECT_THROW(vv::EncodeTime(24, 0, 0), vv::EConvertError);
  EXPECT_THROW(vv::EncodeTime(12, 60, 0), vv::EConvertError);
}

TEST(DateEncoding, ValuesOutsideTheCalendar_RaiseConvertErrorEverywhere) {
  // The rows cover values that are not finite, values too large to convert and the first days
  // beyond either end. 1.1e14 days is about 9.5e21 milliseconds, while a signed 64-bit integer
  // ends near 9.2e18, so the range has to be checked before any conversion to a count.
  struct Case {
    const char* name;
    TDateTime value;
  } const cases[] = {
      {"NaN", std::numeric_limits<double>::quiet_NaN()},
      {"infinity", std::numeric_limits<double>::infinity()},
      {"minus infinity", -std::numeric_limits<double>::infinity()},
      {"huge", 1e300},
      {"huge negative", -1e300},
      {"past the milliseconds of a 64-bit count", 1.1e14},
      {"the day after 9999-12-31", 2958466.0},
      {"the day before 0100-01-01", -657435.0},
      {"noon of the day before 0100-01-01", -657435.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int y, m, d;
    EXPECT_FALSE(vv::IsValidDateTime(c.value));
    EXPECT_THROW(vv::DecodeDate(c.value, y, m, d), vv::EConvertError);
    EXPECT_THROW(vv::DecodeTime(c.value, y, m, d, y), vv::EConvertError);
    EXPECT_THROW(vv::DateOf(c.value), vv::EConvertError);
    EXPECT_THROW(vv::TimeOf(c.value), vv::EConvertError);
    EXPECT_THROW(vv::FormatDateTime("yyyy-mm-dd", c.value, vv::ModuleFormatSettings()), vv::EConvertError);
  }
  // The ends of the calendar themselves still read, and a year before 100 is no date.
  const vv::TFormatSettings& module = vv::ModuleFormatSettings();
  EXPECT_EQ(vv::FormatDateTime("yyyy-mm-dd hh:nn:ss", vv::EncodeDate(9999, 12, 31) + vv::EncodeTime(23, 59, 59, 999),
                               module),
            "9999-12-31 23:59:59");
  // Below zero the fraction still counts forward from midnight. kMinDateTime - 0.5 is therefore
  // noon of the first valid day, not of the day before it, and a plain "less than the minimum"
  // check would wrongly refuse it.
  EXPECT_EQ(vv::FormatDateTime("yyyy-mm-dd hh:nn", vv::kMinDateTime - 0.5, module), "0100-01-01 12:00");
  EXPECT_THROW(vv::EncodeDate(99, 12, 31), vv::EConvertError);
}

TEST(DateEncoding, DayBeforeZero_KeepsTimeOfDayPositive) {
  // The whole part, -1, gives the day and the size of the fraction, 0.25, gives 06:00. Using floor
  // would give day -2 and 18:00 instead.
  TDateTime dt = -1.25;  // 1899-12-29 06:00
  int y, m, d, h, n, s, ms;
  vv::DecodeDate(dt, y, m, d);
  vv::DecodeTime(dt, h, n, s, ms);
  EXPECT_EQ((std::array<int, 4>{y, m, d, h}), (std::array<int, 4>{1899, 12, 29, 6}));
  EXPECT_EQ(vv::DateOf(dt), -1.0);
  EXPECT_DOUBLE_EQ(vv::TimeOf(dt), 0.25);
}

TEST(DateEncoding, TimeJustBeforeMidnight_CarriesIntoNextDay) {
  // The time is less than a microsecond short of midnight and rounds up to it. The carry must
  // reach the date as well, or the text would show 2024-03-05 00:00:00, a whole day early.
  TDateTime dt = vv::EncodeDate(2024, 3, 5) + 0.99999999999;
  EXPECT_EQ(vv::FormatDateTime("yyyy-mm-dd hh:nn:ss", dt, vv::ModuleFormatSettings()), "2024-03-06 00:00:00");
}

TEST(FormatDateTime, WritesTheTokens) {
  const TDateTime dt = vv::EncodeDate(2024, 3, 5) + vv::EncodeTime(13, 4, 7, 9);
  const vv::TFormatSettings& module = vv::ModuleFormatSettings();
  const vv::TFormatSettings locale = vv::UserLocaleSettings();
  // The meaning of mm depends on what precedes it: minutes in "hh:mm", but the month again in "hh
  // yyyy mm", where the year stands between. A slash is replaced by the dateSeparator of the
  // settings, so the same token gives a hyphen for the module and a slash for the locale. Quoted
  // text is copied without its quotes.
  struct Case {
    const char* name;
    const char* fmt;
    const vv::TFormatSettings* settings;
    const char* expected;
  } const cases[] = {
      {"stored time", "yyyy-mm-dd hh:nn:ss", &module, "2024-03-05 13:04:07"},
      {"property text: mm after hh is minutes", "yyyy-MM-dd hh:mm:ss", &module, "2024-03-05 13:04:07"},
      {"mm after a date is month", "hh yyyy mm", &module, "13 2024 03"},
      {"single digits", "yyyy-m-d h:n:s", &module, "2024-3-5 13:4:7"},
      {"upper case letters", "YYYY-M-D H:NN", &module, "2024-3-5 13:04"},
      {"two-digit year", "yy", &module, "24"},
      {"milliseconds", "zzz|z", &module, "009|9"},
      {"slash is the date separator", "yyyy/mm/dd", &module, "2024-03-05"},
      {"slash in the locale", "yyyy/m/d", &locale, "2024/3/5"},
      {"quoted literals", "yyyy'年'M\"月\"d'日'", &module, "2024年3月5日"},
      {"no separators", "yyyymmdd", &module, "20240305"},
      {"short date of the settings", "ddddd", &module, "2024-3-5"},
      {"long date of the locale", "dddddd", &locale, "2024年3月5日"},
      {"long month name", "mmmm", &locale, "三月"},
      {"long day name", "dddd", &locale, "星期二"},
      {"short time of the module", "t", &module, "13:04:07"},
      {"short time of the locale", "t", &locale, "13:04"},
  };
  for (const auto& c : cases) EXPECT_EQ(vv::FormatDateTime(c.fmt, dt, *c.settings), c.expected) << c.name;
}

TEST(FormatSettings, ModuleOverridesTheLocale) {
  const vv::TFormatSettings& m = vv::ModuleFormatSettings();
  const vv::TFormatSettings u = vv::UserLocaleSettings();
  EXPECT_EQ(m.dateSeparator, '-');
  EXPECT_EQ(m.shortDateFormat, "yyyy-m-d");
  EXPECT_EQ(m.longDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(m.shortTimeFormat, "hh:nn:ss");
  // The one field compared with the locale instead of a literal: the module leaves it as the
  // locale has it.
  EXPECT_EQ(m.longTimeFormat, u.longTimeFormat);
  EXPECT_EQ(u.dateSeparator, '/');
  EXPECT_EQ(u.shortDateFormat, "yyyy/M/d");
  EXPECT_EQ(u.longDateFormat, "yyyy'年'M'月'd'日'");
  EXPECT_EQ(u.shortTimeFormat, "H:mm");
}

TEST_F(DatesTest, StrToDateTimeEx_ReadsTheTolerantForms) {
  struct Case {
    const char* name;
    const char* text;
    Stamp expected;
  } const cases[] = {
      {"eight digits", "20240305", {2024, 3, 5, 0, 0, 0}},
      {"chinese date words", "2024年3月5日", {2024, 3, 5, 0, 0, 0}},
      {"dots", "2024.03.05", {2024, 3, 5, 0, 0, 0}},
      {"slashes", "2024/3/5", {2024, 3, 5, 0, 0, 0}},
      {"hyphens", "2024-03-05", {2024, 3, 5, 0, 0, 0}},
      {"hyphens with time", "2024-03-05 13:45:00", {2024, 3, 5, 13, 45, 0}},
      {"chinese words with time", "2024年3月5日 13:45", {2024, 3, 5, 13, 45, 0}},
      {"slashes with time", "2024/03/05 08:00:09", {2024, 3, 5, 8, 0, 9}},
      {"third hyphen dropped", "2024-03-05-", {2024, 3, 5, 0, 0, 0}},
      {"eight characters with hyphens", "2024-3-5", {2024, 3, 5, 0, 0, 0}},
      {"blank after the time trimmed", "2024-03-05 13:45:00 ", {2024, 3, 5, 13, 45, 0}},
      {"blanks and tab trimmed", " \t2024-3-5 ", {2024, 3, 5, 0, 0, 0}},
      {"eight bytes in GBK, nine in UTF-8", "20年0305", {2020, 3, 5, 0, 0, 0}},
      {"two-digit year widened", "99-1-2", {1999, 1, 2, 0, 0, 0}},
      {"time alone", "13:45", {1899, 12, 30, 13, 45, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(vv::StrToDateTimeEx(c.text), At(c.expected)) << c.name;
  EXPECT_TRUE(debugger().Texts(Kind::kLog).empty());
}

TEST_F(DatesTest, StrToDateTimeEx_UnreadableText_LogsOnceAndRaises) {
  struct Case {
    const char* name;
    const char* text;
    const char* logged;
  } const cases[] = {
      {"letters in eight characters", "2024ab05", "2024--05转为日期失败，当前日期格式：yyyy/M/d"},
      {"no digits", "abc", "转为日期失败，当前日期格式：yyyy/M/d"},
      {"day out of range", "2024-02-30", "2024-02-30转为日期失败，当前日期格式：yyyy/M/d"},
      {"time after a third hyphen", "2024-03-05-13:45", "2024-03-0513:45转为日期失败，当前日期格式：yyyy/M/d"},
      {"eight bytes in GBK with a word inside", "2024年35", "2024--35转为日期失败，当前日期格式：yyyy/M/d"},
  };
  for (const auto& c : cases) {
    debugger().ClearLines();
    EXPECT_THROW(vv::StrToDateTimeEx(c.text), vv::EConvertError) << c.name;
    EXPECT_EQ(debugger().Texts(Kind::kLog), std::vector<std::string>{c.logged}) << c.name;
  }
}

// Neither reader cuts its result down: the date reader keeps 13:45 and the time reader keeps the
// day.
TEST_F(DatesTest, DateAndTimeReaders_KeepTheWholeValue) {
  const TDateTime expected = At({2024, 3, 5, 13, 45, 0});
  EXPECT_EQ(vv::StrToDateEx("2024-03-05 13:45"), expected);
  EXPECT_EQ(vv::StrToTimeEx("2024-03-05 13:45"), expected);
}

TEST_F(DatesTest, DefReaders_AnswerDefaultWithoutLogging) {
  // The default has a fraction, so the date reader would fail here if it trimmed the default to a
  // whole day.
  const TDateTime def = 12345.5;
  struct Case {
    const char* name;
    const char* text;
    TDateTime expected;
  } const cases[] = {
      {"empty text", "", def},
      {"no digits", "abc", def},
      {"letters in eight characters", "2024ab05", def},
      {"eight digits", "20240305", vv::EncodeDate(2024, 3, 5)},
      {"chinese date words", "2024年3月5日", vv::EncodeDate(2024, 3, 5)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vv::StrToDateTimeDefEx(c.text, def), c.expected) << c.name;
    EXPECT_EQ(vv::StrToDateDefEx(c.text, def), c.expected) << c.name;
  }
  // Lines of every kind are checked, once, after all rows, so no failed read may have left
  // anything.
  EXPECT_TRUE(debugger().Lines().empty());
}

TEST_F(DatesTest, ProcessSettingsChanged_AreReadFirst) {
  vvtest::FormatSettingsGuard keep;
  // With these settings "5.3.2024" must read day first, as 5 March. A reader that tried only
  // year-first forms would fail on it.
  vv::ProcessFormatSettings().dateSeparator = '.';
  vv::ProcessFormatSettings().shortDateFormat = "d.m.yyyy";
  EXPECT_EQ(vv::StrToDateTimeEx("5.3.2024"), vv::EncodeDate(2024, 3, 5));
}

// Runs without the fixture, so the error must be raised even when there is no host to log to.
TEST(DatesWithoutHost, UnreadableText_RaisesWithoutLogging) {
  EXPECT_THROW(vv::StrToDateTimeEx("abc"), vv::EConvertError);
}

// Stricter than StrToDateTimeEx: "2024/3/5" fails here because the module separator is a hyphen.
// Leftover text, an hour without minutes and out-of-range parts give false instead of an
// exception.
TEST(TryStrToDateTime, ReadsOnlyTheFormsOfTheSettings) {
  const vv::TFormatSettings& module = vv::ModuleFormatSettings();
  struct Case {
    const char* name;
    const char* text;
    bool reads;
  } const cases[] = {
      {"date", "2024-3-5", true},
      {"date and time with seconds", "2024-03-05 13:45:07", true},
      {"date and time without seconds", "2024-03-05 13:45", true},
      {"other separator", "2024/3/5", false},
      {"empty", "", false},
      {"five-digit part", "20240-3-5", false},
      {"hour alone", "2024-03-05 13", false},
      {"text after the time", "2024-03-05 13:45 x", false},
      {"bad month", "2024-13-05", false},
      {"bad minute", "13:60", false},
  };
  for (const auto& c : cases) {
    TDateTime out = 0;
    EXPECT_EQ(vv::TryStrToDateTime(c.text, out, module), c.reads) << c.name;
  }
}

}  // namespace
