#include "client/basalt/KWClock.h"

#include <atomic>
#include <chrono>

#include "client/basalt/KWTimer.h"
#include "client/basalt/KWTimerQueue.h"

namespace {

struct ClockState {
  std::atomic<bool> isVirtual{false};
  // Virtual time: the wall clock is the start plus the tick count.
  std::atomic<uint64_t> virtualWallStartMs{0};
  std::atomic<uint64_t> virtualTickMs{0};
  std::atomic<int64_t> serverOffsetMs{0};
  std::atomic<int> zoneOffsetMinutes{0};
};

ClockState& State() {
  static ClockState state;
  return state;
}

std::chrono::steady_clock::time_point RealTickBase() {
  static const std::chrono::steady_clock::time_point base = std::chrono::steady_clock::now();
  return base;
}
// The tick count starts with the library, not with the first reading.
[[maybe_unused]] const bool g_tickBaseTaken = (RealTickBase(), true);

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date; eras of 400 years keep it exact for
// any year without tables.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  int64_t era = FloorDiv(y, 400);
  int64_t yoe = y - era * 400;                                    // 0..399
  int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // from March 1st
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // 0..146096
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int* year, int* month, int* day) {
  int64_t z = days + 719468;
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

}  // namespace

namespace KWClockInternal {
void MoveVirtualTickTo(uint64_t tick) {
  std::atomic<uint64_t>& now = State().virtualTickMs;
  uint64_t seen = now.load();
  while (seen < tick && !now.compare_exchange_weak(seen, tick)) {
  }
}
}  // namespace KWClockInternal

namespace KWClock {

uint64_t RegulatedNowMs() {
  int64_t ms = static_cast<int64_t>(WallClockMs()) + State().serverOffsetMs.load();
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

uint32_t RegulatedNowSec() { return static_cast<uint32_t>(RegulatedNowMs() / 1000); }

void SetServerOffsetMs(int64_t offset) { State().serverOffsetMs.store(offset); }

uint64_t TickCount64() {
  ClockState& s = State();
  if (s.isVirtual.load()) return s.virtualTickMs.load();
  auto elapsed = std::chrono::steady_clock::now() - RealTickBase();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

DWORD TickCount() { return static_cast<DWORD>(TickCount64()); }

int64_t WallClockSec() { return static_cast<int64_t>(WallClockMs() / 1000); }

uint64_t WallClockMs() {
  ClockState& s = State();
  if (s.isVirtual.load()) return s.virtualWallStartMs.load() + s.virtualTickMs.load();
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

void SetTimeZoneOffsetMinutes(int minutes) { State().zoneOffsetMinutes.store(minutes); }

int GetTimeZoneOffsetMinutes() { return State().zoneOffsetMinutes.load(); }

KWCalendar ToLocalCalendar(int64_t utcSeconds) {
  int64_t local = utcSeconds + static_cast<int64_t>(GetTimeZoneOffsetMinutes()) * 60;
  int64_t days = FloorDiv(local, 86400);
  int64_t secOfDay = local - days * 86400;
  KWCalendar c;
  CivilFromDays(days, &c.year, &c.month, &c.day);
  c.hour = static_cast<int>(secOfDay / 3600);
  c.minute = static_cast<int>(secOfDay / 60 % 60);
  c.second = static_cast<int>(secOfDay % 60);
  c.millisecond = 0;
  c.dayOfWeek = static_cast<int>(days - FloorDiv(days + 4, 7) * 7 + 4);  // 1970-01-01 was a Thursday
  c.dayOfYear = static_cast<int>(days - DaysFromCivil(c.year, 1, 1));
  return c;
}

KWCalendar ToLocalCalendarMs(uint64_t utcMs) {
  KWCalendar c = ToLocalCalendar(static_cast<int64_t>(utcMs / 1000));
  c.millisecond = static_cast<int>(utcMs % 1000);
  return c;
}

// Fields out of their range carry over (month 13 is January of the next year, second 60 the
// next minute); the day of the week and of the year are not read.
int64_t FromLocalCalendar(const KWCalendar& local) {
  int64_t monthIndex = static_cast<int64_t>(local.year) * 12 + (local.month - 1);
  int64_t year = FloorDiv(monthIndex, 12);
  int64_t month = monthIndex - year * 12 + 1;
  int64_t days = DaysFromCivil(year, month, 1) + (local.day - 1);
  int64_t seconds = days * 86400 + static_cast<int64_t>(local.hour) * 3600 +
                    static_cast<int64_t>(local.minute) * 60 + local.second;
  return seconds - static_cast<int64_t>(GetTimeZoneOffsetMinutes()) * 60;
}

void UseVirtualClock(uint64_t wallMs) {
  ClockState& s = State();
  s.virtualWallStartMs.store(wallMs);
  s.virtualTickMs.store(0);
  s.isVirtual.store(true);
  KWTimer::EraseAll();
  KWTimerQueue::ClockChanged();
}

void UseRealClock() {
  State().isVirtual.store(false);
  KWTimer::EraseAll();
  KWTimerQueue::ClockChanged();
}

bool IsVirtual() { return State().isVirtual.load(); }

// Does nothing under the real clock, whose time nobody moves.
void Advance(uint64_t ms) {
  if (!IsVirtual()) return;
  uint64_t target = TickCount64() + ms;
  // One timer at a time, looked up afresh: what a callback sets or erases counts at once.
  while (KWTimerQueue::FireNextVirtual(target)) {
  }
  KWClockInternal::MoveVirtualTickTo(target);
}

}  // namespace KWClock

namespace Util {
namespace Time {
uint32_t GetRegulatedTime() { return KWClock::RegulatedNowSec(); }
uint64_t GetRegulatedMilliTime() { return KWClock::RegulatedNowMs(); }
}  // namespace Time
}  // namespace Util
