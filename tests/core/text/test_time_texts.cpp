#include <gtest/gtest.h>

#include <string>

#include "client/basalt/KWClock.h"
#include "core/text/TimeTexts.h"
#include "testing/client/KWClientFixture.h"

namespace {

constexpr int kZoneMinutes = 8 * 60;

class TimeTextsTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    KWClock::SetTimeZoneOffsetMinutes(kZoneMinutes);
    client().SetText(u"Trovary_WeekNumber", u"1234567");
    client().SetText(u"Trovary_TimeFormat_Today", u"T $HOUR$:$MINUTE$ $YEAR$/$MONTH$/$DAY$");
    client().SetText(u"Trovary_TimeFormat_Yesterday", u"Y $HOUR$");
    client().SetText(u"Trovary_TimeFromat_Week", u"W$WEEK$ $HOUR$:$MINUTE$ $MONTH$/$DAY$");
    client().SetText(u"Trovary_TimeFormat_NoYearDate", u"N $MONTH$/$DAY$ $HOUR$:$MINUTE$");
    client().SetText(u"Trovary_TimeFormat_Date", u"D $YEAR$/$MONTH$/$DAY$");
  }

  // Seconds of a local calendar time in the test's zone.
  static int64_t Local(int year, int month, int day, int hour = 12, int minute = 0) {
    KWCalendar cal;
    cal.year = year;
    cal.month = month;
    cal.day = day;
    cal.hour = hour;
    cal.minute = minute;
    return KWClock::FromLocalCalendar(cal);
  }

  static void SetNow(int year, int month, int day, int hour = 12) {
    KWClock::UseVirtualClock(static_cast<uint64_t>(Local(year, month, day, hour)) * 1000);
  }

  static std::string Text(int64_t time) {
    CKWStringW out(u"stale");
    FormatItemTime(out, static_cast<DWORD>(time));
    return out.ToUtf8();
  }
};

struct TimeCase {
  int year, month, day, hour, minute;
  const char* shown;
};

TEST_F(TimeTextsTest, FormsWithinTheCurrentMonth) {
  SetNow(2018, 3, 14, 15);  // a Wednesday
  const TimeCase cases[] = {
      {2018, 3, 14, 9, 5, "T 9:05 2018/3/14"}, {2018, 3, 14, 0, 0, "T 0:00 2018/3/14"},
      {2018, 3, 13, 23, 59, "Y $HOUR$"},       // shown unchanged
      {2018, 3, 12, 8, 0, "W2 8:00 3/12"},     // Monday
      {2018, 3, 10, 8, 0, "W7 8:00 3/10"},     // Saturday, the 7th character
      {2018, 3, 8, 8, 0, "W5 8:00 3/8"},       // 6 days back
      {2018, 3, 7, 8, 0, "N 3/7 8:00"},        // 7 days back
      {2018, 3, 20, 10, 30, "W3 10:30 3/20"},  // later this month
      {2018, 1, 5, 10, 30, "N 1/5 10:30"},     // earlier this year
      {2017, 3, 14, 10, 30, "D 2017/3/14"},    // another year
      {2019, 3, 14, 10, 30, "D 2019/3/14"},
  };
  for (const TimeCase& c : cases)
    EXPECT_EQ(c.shown, Text(Local(c.year, c.month, c.day, c.hour, c.minute))) << c.shown;
}

TEST_F(TimeTextsTest, DaysAreCountedInTheLocalZone) {
  SetNow(2018, 3, 14, 15);
  // 17:30 UTC of the 13th is already the 14th here.
  EXPECT_EQ("T 1:30 2018/3/14", Text(Local(2018, 3, 13, 17, 30) + kZoneMinutes * 60));
}

TEST_F(TimeTextsTest, FormsAcrossTheMonthBoundaryIncludingLeapDays) {
  struct Case {
    int nowYear, nowMonth, nowDay;
    TimeCase item;
  } cases[] = {
      {2024, 3, 2, {2024, 2, 29, 9, 0, "W5 9:00 2/29"}},  // n = 29 - 29 + 2 = 2, a Thursday
      {2024, 3, 2, {2024, 2, 24, 9, 0, "N 2/24 9:00"}},   // n = 7
      {2024, 3, 2, {2024, 3, 1, 9, 0, "Y $HOUR$"}},
      {2024, 3, 1, {2024, 2, 29, 9, 0, "Y $HOUR$"}},      // n = 1 in a leap year
      {2023, 3, 1, {2023, 2, 28, 9, 0, "Y $HOUR$"}},      // n = 1 in a common year
      {2023, 3, 2, {2023, 2, 27, 9, 0, "W2 9:00 2/27"}},  // n = 3
      {2024, 2, 1, {2023, 1, 31, 9, 0, "D 2023/1/31"}},   // last year's January
      {2024, 1, 1, {2023, 12, 31, 9, 0, "D 2023/12/31"}},
      {2024, 5, 1, {2024, 4, 30, 9, 0, "Y $HOUR$"}},  // a 30-day month
  };
  for (const Case& c : cases) {
    SetNow(c.nowYear, c.nowMonth, c.nowDay);
    EXPECT_EQ(c.item.shown, Text(Local(c.item.year, c.item.month, c.item.day, c.item.hour, c.item.minute)))
        << c.item.shown << " seen " << c.nowYear << "-" << c.nowMonth << "-" << c.nowDay;
  }
}

TEST_F(TimeTextsTest, UnsetTimesGiveAnEmptyText) {
  SetNow(2018, 3, 14);
  EXPECT_EQ("", Text(0));
  EXPECT_EQ("", Text(0x7FFFFFFF));
}

TEST(MonthLengthTest, FebruaryFollowsTheLeapYearRule) {
  struct Case {
    int year, month, days;
  } cases[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2023, 4, 30}, {2023, 12, 31}};
  for (const Case& c : cases) EXPECT_EQ(c.days, DaysInMonth(c.year, c.month)) << c.year << "-" << c.month;
}

}  // namespace
