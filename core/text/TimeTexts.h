// The relative time text of an item: a time of today, yesterday, a weekday, a date of this year
// or a full date, from the string table's formats.
#pragma once

#include "client/basalt/KWString.h"

// Days in a month (1..12) of a year, February 29 in leap years.
int DaysInMonth(int year, int month);
// `time` in seconds (e.g. GetItemDisplayTime); 0 and 0x7FFFFFFF give the empty text.
void FormatItemTime(CKWStringW& out, DWORD time);
