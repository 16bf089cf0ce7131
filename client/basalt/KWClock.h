// One clock object serves every clock the client and the module read: the server-regulated
// time, the tick count, the wall clock and the local calendar (with a settable time zone).
// The host uses the real clock; tests install a virtual one and move it with Advance, which
// fires the due KWTimer timers in deadline order (equal deadlines in the order they were set)
// on the calling thread, which a test treats as the UI thread.
#pragma once

#include <cstdint>

#include "client/com/KWTypes.h"

struct KWCalendar {
  int year = 1970;  // e.g. 2026
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int dayOfWeek = 4;  // 0 Sunday .. 6 Saturday
  int dayOfYear = 0;  // 0..365
};

namespace KWClock {
// Milliseconds since 1970 on the server-regulated clock (wall clock plus the server offset).
uint64_t RegulatedNowMs();
uint32_t RegulatedNowSec();
// Offset between the server's clock and ours, set when the login learns it.
void SetServerOffsetMs(int64_t offset);
// Milliseconds since the client started; the 32-bit form wraps like GetTickCount.
uint64_t TickCount64();
DWORD TickCount();
// Wall clock, seconds and milliseconds since 1970 (UTC).
int64_t WallClockSec();
uint64_t WallClockMs();
// Local time zone as minutes east of UTC (fixed offset, no daylight saving rules).
void SetTimeZoneOffsetMinutes(int minutes);
int GetTimeZoneOffsetMinutes();
// The local calendar of a UTC time in seconds (or milliseconds) since 1970.
KWCalendar ToLocalCalendar(int64_t utcSeconds);
KWCalendar ToLocalCalendarMs(uint64_t utcMs);
// Inverse of ToLocalCalendar: seconds since 1970 (UTC) of a local calendar time.
int64_t FromLocalCalendar(const KWCalendar& local);

// Switches every clock to virtual time starting at `wallMs` (UTC milliseconds since 1970),
// tick count 0. Timers set before the switch are dropped.
void UseVirtualClock(uint64_t wallMs);
// Back to the system clock; timers are dropped.
void UseRealClock();
bool IsVirtual();
// Moves virtual time forward, firing due timers in order as each deadline is reached.
void Advance(uint64_t ms);
}  // namespace KWClock

namespace Util {
namespace Time {
// Server-regulated time in seconds and in milliseconds.
uint32_t GetRegulatedTime();
uint64_t GetRegulatedMilliTime();
}  // namespace Time
}  // namespace Util
