// Time units of items: 64-bit milliseconds in records, 32-bit seconds for display and order.
#pragma once

#include <cstdint>

#include "client/basalt/KWData.h"

uint64_t MsToSeconds(uint64_t ms);
int64_t SecondsToMs(uint64_t seconds);
// Seconds since 1970 of 00:00:00 local time on that day.
int64_t MakeDayTime(int year, int month, int day);
// The time a list row shows, in seconds: a note with a draft shows its local time (0xFFFFFFFF
// when it has none), any other item its server time, or its local time while never synced.
DWORD GetItemDisplayTime(IKWData* item);
// Now on the host's server-regulated clock, in milliseconds.
int64_t GetRegulatedNowMs();
