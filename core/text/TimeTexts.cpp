/*
 * Turns a time in seconds into a short local text by comparing its calendar fields with those of
 * the current time. FormatItemTime chooses a string table format by how far back the item lies and
 * fills in the fields; DaysInMonth bridges the gap when the item falls in the previous month.
 */
#include "core/text/TimeTexts.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWClock.h"
#include "client/basalt/KWStringTable.h"
#include "core/base/KWResources.h"

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

CKWStringW LoadText(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName()); }

// dayOfWeek 0 is Sunday, the table's first character.
void SetWeekField(CFmtString& fmt, const CKWStringW& weekNames, int dayOfWeek) {
  CKWStringW week;
  // A day outside the table leaves WEEK empty.
  if (dayOfWeek >= 0 && dayOfWeek < weekNames.GetLength()) week += weekNames[dayOfWeek];
  fmt.PropertyString(u"WEEK", week);
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

void FormatItemTime(CKWStringW& out, DWORD time) {
  out.Empty();
  const CKWStringW weekNames = LoadText(u"Trovary_WeekNumber");
  if (time == 0 || time == 0x7FFFFFFF) return;

  const KWCalendar item = KWClock::ToLocalCalendar(static_cast<int64_t>(time));
  const KWCalendar now = KWClock::ToLocalCalendar(static_cast<int64_t>(Util::Time::GetRegulatedTime()));

  CFmtString fmt;
  fmt.Property(u"HOUR", u"%d", item.hour);
  fmt.Property(u"MINUTE", u"%02d", item.minute);
  fmt.Property(u"YEAR", u"%d", item.year);
  fmt.Property(u"MONTH", u"%d", item.month);
  fmt.Property(u"DAY", u"%d", item.day);

  const auto filled = [&fmt](const char16_t* key) { return fmt.DoFormat(LoadText(key)); };
  // WEEK is set only here, just before the format that is filled through this lambda.
  const auto week = [&]() {
    SetWeekField(fmt, weekNames, item.dayOfWeek);
    return filled(u"Trovary_TimeFromat_Week");
  };

  // With today the 20th, the 19th is yesterday, the 14th to 18th give the weekday, and the 13th or
  // earlier gives the date.
  if (item.year == now.year && item.month == now.month) {
    if (item.day == now.day)
      out = filled(u"Trovary_TimeFormat_Today");
    else if (item.day == now.day - 1)
      out = LoadText(u"Trovary_TimeFormat_Yesterday");
    else if (now.day >= item.day + 7)
      out = filled(u"Trovary_TimeFormat_NoYearDate");
    else
      out = week();
  } else if (item.year == now.year && item.month == now.month - 1) {
    // 30 January seen on 2 February is 31 - 30 + 2 = 3 days back, so it gets the weekday.
    const int daysBack = DaysInMonth(item.year, item.month) - item.day + now.day;
    if (daysBack == 1)
      out = LoadText(u"Trovary_TimeFormat_Yesterday");
    else if (daysBack < 7)
      out = week();
    else
      out = filled(u"Trovary_TimeFormat_NoYearDate");
  } else if (item.year == now.year) {
    out = filled(u"Trovary_TimeFormat_NoYearDate");
  } else {
    out = filled(u"Trovary_TimeFormat_Date");
  }
}
