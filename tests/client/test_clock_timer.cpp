/*
 * Tests the clock and the timer service on a virtual clock that moves when a test advances it, so
 * firing times can be compared exactly. Recording callbacks append name, id and tick to a log
 * owned by the fixture, and may set or erase timers from inside a firing. The fixture starts each
 * test at tick 0 and afterwards checks that no timer and no counted object is left. Calendar
 * conversion is checked against fixed cases and a day-by-day sweep. The last two tests switch to
 * the real clock, where firings travel from a timer thread through the main loop, and therefore
 * use blocking waits instead of advancing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWTimer.h"
#include "client/com/KWUnknown.h"
#include "client/relay/Relay.h"

namespace {

constexpr uint64_t kStartWallMs = 1767225600000ull;  // 2026-01-01 00:00:00 UTC
// No test sets a timer under this id, so the erase in the destructor finds nothing and just
// exercises the re-entry.
constexpr DWORD kNeverSetId = 0xDEAD;

// "name/id@tick" for every call, in order.
using FireLog = std::vector<std::string>;

class CRecordingTimer : public IKWTimerCallback, public CKWObjectRoot {
 public:
  CRecordingTimer(std::string name, FireLog* log) : name_(std::move(name)), log_(log) {}
  // The last release re-enters the timer service, as objects that erase their timers on the way
  // out do.
  ~CRecordingTimer() override { KWTimer::EraseTimerCallback(this, kNeverSetId); }

  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWTimerCallback)
  KW_END_INTERFACE_MAP()

  HRESULT OnTimer(DWORD id) override {
    // The tick is read inside the callback, so the log shows the time the clock reports during the
    // firing, not the target of the advance.
    log_->push_back(name_ + "/" + std::to_string(id) + "@" + std::to_string(KWClock::TickCount64()));
    wallAtFire.push_back(KWClock::WallClockMs());
    if (onFire) onFire(id);
    ++fires;  // touches the object after the callback, which may have erased its own timer
    return S_OK;
  }
  HRESULT OnTimerReserved1() override { return E_NOTIMPL; }
  HRESULT OnTimerReserved2() override { return E_NOTIMPL; }

  // Runs before fires is raised, so a hook that reads fires sees the number of earlier firings: 0
  // during the first one.
  std::function<void(DWORD)> onFire;
  std::vector<uint64_t> wallAtFire;
  int fires = 0;

 private:
  std::string name_;
  // Not owned. The log is a fixture member and TearDown erases the timers first, so it outlives
  // their firings.
  FireLog* log_;
};
using Timer = CKWObject<CRecordingTimer>;

// Every test starts on a fresh virtual clock in UTC and leaves the real clock, no timers and no
// live client objects behind.
class ClockFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the test creates anything, so objects that were alive earlier do not count as
    // leaks.
    baseline_ = KWClientObjects().live.load();
    KWClock::UseVirtualClock(kStartWallMs);
    KWClock::SetTimeZoneOffsetMinutes(0);
    KWClock::SetServerOffsetMs(0);
  }
  void TearDown() override {
    // Releases the references that timers still hold; the count of live objects below would
    // otherwise include their callbacks.
    KWTimer::EraseAll();
    KWClock::UseRealClock();
    KWClock::SetTimeZoneOffsetMinutes(0);
    KWClock::SetServerOffsetMs(0);
    EXPECT_EQ(0u, KWTimer::GetTimerCount());
    EXPECT_EQ(baseline_, KWClientObjects().live.load()) << "timer callbacks leaked";
  }

  CKWComPtr<Timer> Make(const std::string& name) {
    Timer* raw = nullptr;
    EXPECT_EQ(S_OK, Timer::Create(&raw, name, &fired_));
    CKWComPtr<Timer> p;
    // Attach adopts the reference that Create handed out, so the returned pointer is the sole
    // owner until a timer is set.
    p.Attach(raw);
    return p;
  }
  // Objects created since SetUp and still alive.
  long Live() const { return KWClientObjects().live.load() - baseline_; }

  FireLog fired_;

 private:
  long baseline_ = 0;
};

// ---------------------------------------------------------------------------------------------

struct CalendarCase {
  int64_t utc;
  int zone;  // minutes east of UTC
  // Months and days count from 1, dayOfWeek from 0 for Sunday and dayOfYear from 0, so January 1
  // has dayOfYear 0.
  int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
};

// GoogleTest finds this by its name and uses it to print the case in failure messages.
void PrintTo(const CalendarCase& c, std::ostream* os) { *os << c.utc << " at zone " << c.zone; }

class LocalCalendarTest : public ClockFixture, public ::testing::WithParamInterface<CalendarCase> {};

TEST_P(LocalCalendarTest, ConvertsBothWays) {
  const CalendarCase& c = GetParam();
  KWClock::SetTimeZoneOffsetMinutes(c.zone);
  EXPECT_EQ(c.zone, KWClock::GetTimeZoneOffsetMinutes());
  KWCalendar cal = KWClock::ToLocalCalendar(c.utc);
  EXPECT_EQ(c.year, cal.year);
  EXPECT_EQ(c.month, cal.month);
  EXPECT_EQ(c.day, cal.day);
  EXPECT_EQ(c.hour, cal.hour);
  EXPECT_EQ(c.minute, cal.minute);
  EXPECT_EQ(c.second, cal.second);
  EXPECT_EQ(0, cal.millisecond);
  EXPECT_EQ(c.dayOfWeek, cal.dayOfWeek);
  EXPECT_EQ(c.dayOfYear, cal.dayOfYear);
  // The way back uses the zone set above, so the same instant must come out whatever the offset.
  EXPECT_EQ(c.utc, KWClock::FromLocalCalendar(cal));
}

// Example for the zone arithmetic: 1704038400 is 16:00 UTC on December 31, 2023, and 480 minutes
// more give midnight on January 1, 2024. The dates sit on borders of years, leap days and integer
// widths.
INSTANTIATE_TEST_SUITE_P(
    Dates, LocalCalendarTest,
    ::testing::Values(
        CalendarCase{0, 0, 1970, 1, 1, 0, 0, 0, 4, 0},                    // epoch, a Thursday
        CalendarCase{1709210096, 0, 2024, 2, 29, 12, 34, 56, 4, 59},      // leap day
        CalendarCase{4107542399, 0, 2100, 2, 28, 23, 59, 59, 0, 58},      // 2100 has no Feb 29
        CalendarCase{4107542400, 0, 2100, 3, 1, 0, 0, 0, 1, 59},
        CalendarCase{4133980799, 0, 2100, 12, 31, 23, 59, 59, 5, 364},
        CalendarCase{978307199, 0, 2000, 12, 31, 23, 59, 59, 0, 365},     // 2000 is a leap year
        CalendarCase{1704038400, 480, 2024, 1, 1, 0, 0, 0, 1, 0},         // east, into the new year
        CalendarCase{1704078000, -300, 2023, 12, 31, 22, 0, 0, 0, 364},   // west, back a year
        CalendarCase{0, -720, 1969, 12, 31, 12, 0, 0, 3, 364},            // before the epoch
        CalendarCase{1735689599, 330, 2025, 1, 1, 5, 29, 59, 3, 0},       // half-hour zone
        CalendarCase{2147483647, 60, 2038, 1, 19, 4, 14, 7, 2, 18},       // past 31 bits
        CalendarCase{4294967295, -60, 2106, 2, 7, 5, 28, 15, 0, 37}),     // past 32 bits
    [](const ::testing::TestParamInfo<CalendarCase>& info) {
      const CalendarCase& c = info.param;
      // Test names may hold letters, digits and underscores, so the sign becomes a letter: zone
      // -720 in 1969 gives "1969_12_31_zoneM720".
      return std::to_string(c.year) + "_" + std::to_string(c.month) + "_" + std::to_string(c.day) + "_zone" +
             (c.zone < 0 ? "M" : "P") + std::to_string(c.zone < 0 ? -c.zone : c.zone);
    });

// The sweep's own calendar rules, kept apart from the code under test: 2000 is a leap year, 2100
// is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  // Expects m from 1 to 12; month 13 would read past the table.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

class LocalCalendarSweepTest : public ClockFixture {};

// Every local day from 1970 to 2100, at its last second, in zones on both sides of UTC.
TEST_F(LocalCalendarSweepTest, EveryDayFollowsThePreviousOne) {
  for (int zone : {-720, 0, 345, 840}) {
    KWClock::SetTimeZoneOffsetMinutes(zone);
    // The defaults must describe January 1, 1970, a Thursday, because day 0 is compared with them
    // before anything is stepped.
    KWCalendar want;
    want.hour = 23;
    want.minute = 59;
    want.second = 59;
    for (int64_t day = 0; want.year <= 2100; ++day) {
      // The last second of the local day, moved back to UTC: day 0 in zone 345 gives 86399 - 20700
      // = 65699.
      int64_t utc = day * 86400 + 86399 - zone * 60;
      KWCalendar got = KWClock::ToLocalCalendar(utc);
      // Asserts stop at the first wrong day; later days build on the same stepping and would
      // repeat the failure thousands of times.
      ASSERT_EQ(want.year, got.year) << zone << " " << day;
      ASSERT_EQ(want.month, got.month) << zone << " " << day;
      ASSERT_EQ(want.day, got.day) << zone << " " << day;
      ASSERT_EQ(23, got.hour);
      ASSERT_EQ(59, got.minute);
      ASSERT_EQ(59, got.second);
      ASSERT_EQ(want.dayOfWeek, got.dayOfWeek) << zone << " " << day;
      ASSERT_EQ(want.dayOfYear, got.dayOfYear) << zone << " " << day;
      ASSERT_EQ(utc, KWClock::FromLocalCalendar(got)) << zone << " " << day;

      // The expected date moves on by counting days, without any arithmetic on seconds, so it
      // cannot share a mistake with the conversion.
      want.dayOfWeek = (want.dayOfWeek + 1) % 7;
      ++want.dayOfYear;
      if (++want.day > DaysInMonth(want.year, want.month)) {
        want.day = 1;
        if (++want.month > 12) {
          want.month = 1;
          ++want.year;
          // Overrides the increment above, which has already run for this step.
          want.dayOfYear = 0;
        }
      }
    }
  }
}

TEST_F(LocalCalendarSweepTest, MillisecondsAndCarriedFields) {
  KWClock::SetTimeZoneOffsetMinutes(-90);
  // The instant is 12:34:56.789 UTC; 90 minutes less gives 11:04:56.789.
  KWCalendar c = KWClock::ToLocalCalendarMs(1709210096789ull);
  EXPECT_EQ(2024, c.year);
  EXPECT_EQ(11, c.hour);
  EXPECT_EQ(4, c.minute);
  EXPECT_EQ(789, c.millisecond);

  KWClock::SetTimeZoneOffsetMinutes(0);
  auto at = [](int y, int mo, int d, int h, int mi, int s) {
    KWCalendar k;
    k.year = y, k.month = mo, k.day = d, k.hour = h, k.minute = mi, k.second = s;
    return KWClock::FromLocalCalendar(k);
  };
  // Fields outside their range carry over: month 13 is January of the next year, day 0 is the last
  // day of the month before, second 60 starts the next minute and month 0 is December of the year
  // before.
  EXPECT_EQ(at(2025, 1, 1, 0, 0, 0), at(2024, 13, 1, 0, 0, 0));
  EXPECT_EQ(at(2024, 2, 29, 0, 0, 0), at(2024, 3, 0, 0, 0, 0));
  EXPECT_EQ(at(2024, 1, 1, 0, 1, 0), at(2024, 1, 1, 0, 0, 60));
  EXPECT_EQ(at(2023, 12, 1, 0, 0, 0), at(2024, 0, 1, 0, 0, 0));
}

// ---------------------------------------------------------------------------------------------

class VirtualClockTest : public ClockFixture {};

TEST_F(VirtualClockTest, EveryClockMovesOnlyWithAdvance) {
  EXPECT_TRUE(KWClock::IsVirtual());
  EXPECT_EQ(kStartWallMs, KWClock::WallClockMs());
  EXPECT_EQ(static_cast<int64_t>(kStartWallMs / 1000), KWClock::WallClockSec());
  EXPECT_EQ(0u, KWClock::TickCount64());

  KWClock::Advance(1500);
  EXPECT_EQ(kStartWallMs + 1500, KWClock::WallClockMs());
  EXPECT_EQ(1500u, KWClock::TickCount64());
  EXPECT_EQ(1500u, KWClock::TickCount());
  EXPECT_EQ(kStartWallMs + 1500, KWClock::RegulatedNowMs());

  KWClock::SetServerOffsetMs(-2500);
  // Regulated time is wall time plus the server offset: 1500 - 2500 leaves it 1000 ms before the
  // start.
  EXPECT_EQ(kStartWallMs - 1000, KWClock::RegulatedNowMs());
  EXPECT_EQ(static_cast<uint32_t>((kStartWallMs - 1000) / 1000), KWClock::RegulatedNowSec());
  EXPECT_EQ(KWClock::RegulatedNowMs(), Util::Time::GetRegulatedMilliTime());
  EXPECT_EQ(KWClock::RegulatedNowSec(), Util::Time::GetRegulatedTime());
  KWClock::SetServerOffsetMs(3600000);
  EXPECT_EQ(kStartWallMs + 1500 + 3600000, KWClock::RegulatedNowMs());

  KWCalendar local = KWClock::ToLocalCalendarMs(KWClock::WallClockMs());
  EXPECT_EQ(2026, local.year);
  EXPECT_EQ(1500 % 1000, local.millisecond);
}

TEST_F(VirtualClockTest, ThirtyTwoBitTickCountWraps) {
  // The 32-bit count keeps the low half alone, so 2^32 + 7 reads as 7 while the 64-bit count goes
  // on.
  KWClock::Advance((uint64_t{1} << 32) + 7);
  EXPECT_EQ((uint64_t{1} << 32) + 7, KWClock::TickCount64());
  EXPECT_EQ(7u, KWClock::TickCount());
}

TEST_F(VirtualClockTest, SwitchingClocksRestartsTimeAndDropsTimers) {
  CKWComPtr<Timer> a = Make("a");
  KWClock::Advance(500);
  // Due at tick 510. Switching clocks restarts the ticks at 0, where that deadline has lost its
  // meaning, so the timer must go.
  ASSERT_EQ(S_OK, KWTimer::SetTimeout(10, a, 1));
  KWClock::UseVirtualClock(1000);
  EXPECT_EQ(0u, KWClock::TickCount64());
  EXPECT_EQ(1000u, KWClock::WallClockMs());
  EXPECT_EQ(0u, KWTimer::GetTimerCount());

  KWTimer::SetTimeout(10, a, 1);
  KWClock::UseRealClock();
  EXPECT_FALSE(KWClock::IsVirtual());
  EXPECT_EQ(0u, KWTimer::GetTimerCount());
  uint64_t t1 = KWClock::TickCount64();
  KWClock::Advance(1000000);  // nobody moves the real clock
  // Real time may pass between the two reads, so the test asks for no step back rather than for
  // equality.
  EXPECT_LE(t1, KWClock::TickCount64());
  EXPECT_GT(KWClock::WallClockMs(), 1577836800000ull);  // after 2020: the system's time
  // Gives up the test's own reference; a count of 0 then proves that both dropped timers released
  // theirs.
  a = nullptr;
  EXPECT_EQ(0, Live());
  EXPECT_TRUE(fired_.empty());
}

// ---------------------------------------------------------------------------------------------

class KWTimerTest : public ClockFixture {};

TEST_F(KWTimerTest, DueTimersFireInDeadlineOrderAndEqualDeadlinesInTheOrderSet) {
  CKWComPtr<Timer> a = Make("a"), b = Make("b"), c = Make("c");
  // Set later for the same deadline, so it fires after the ones already waiting for it.
  c->onFire = [&](DWORD id) {
    if (id == 1) KWTimer::SetTimeout(50, c, 2);
  };
  KWTimer::SetTimeout(100, a, 1);
  KWTimer::SetTimeout(100, b, 1);
  KWTimer::SetTimeout(50, c, 1);
  KWTimer::SetTimeout(100, a, 2);
  EXPECT_EQ(4u, KWTimer::GetTimerCount());

  // Stops one tick short of 100, so just c fires. Its callback runs at 50 and sets the next timer
  // for 50 + 50 = 100.
  KWClock::Advance(99);
  EXPECT_EQ((FireLog{"c/1@50"}), fired_);
  KWClock::Advance(1);
  EXPECT_EQ((FireLog{"c/1@50", "a/1@100", "b/1@100", "a/2@100", "c/2@100"}), fired_);
  EXPECT_EQ(0u, KWTimer::GetTimerCount());
  EXPECT_EQ(100u, KWClock::TickCount64());
}

TEST_F(KWTimerTest, ClockReadsTheDeadlineInsideTheCallback) {
  CKWComPtr<Timer> a = Make("a");
  uint64_t regulatedInside = 0;
  a->onFire = [&](DWORD id) {
    if (id == 2) regulatedInside = KWClock::RegulatedNowMs();
  };
  KWClock::SetServerOffsetMs(5);
  // Set in the reverse of their deadlines, so the order of the log comes from the deadlines and
  // not from the calls.
  KWTimer::SetTimeout(70, a, 2);
  KWTimer::SetTimeout(30, a, 1);
  KWClock::Advance(100);
  EXPECT_EQ((FireLog{"a/1@30", "a/2@70"}), fired_);
  EXPECT_EQ((std::vector<uint64_t>{kStartWallMs + 30, kStartWallMs + 70}), a->wallAtFire);
  // 70 from the deadline plus 5 from the server offset, although the advance goes on to 100.
  EXPECT_EQ(kStartWallMs + 75, regulatedInside);
  EXPECT_EQ(kStartWallMs + 100, KWClock::WallClockMs());
}

TEST_F(KWTimerTest, IntervalRearmsFromItsDeadlineAndKeepsItsPlace) {
  CKWComPtr<Timer> a = Make("a"), b = Make("b"), z = Make("z");
  KWClock::Advance(5);
  // From tick 5 the deadlines are 35, 65, 95 and 125. The rearming at 35 comes after b was set,
  // yet a still goes first at 65, because a repeating timer keeps the place of its first setting.
  KWTimer::SetInterval(30, a, 1);
  KWTimer::SetTimeout(60, b, 1);  // same deadline as a's second period, set after a
  KWClock::Advance(100);
  EXPECT_EQ((FireLog{"a/1@35", "a/1@65", "b/1@65", "a/1@95"}), fired_);
  EXPECT_TRUE(KWTimer::IsTimerSet(a, 1));
  KWClock::Advance(30);
  EXPECT_EQ("a/1@125", fired_.back());

  // A period of 0 counts as one millisecond rather than firing without end.
  KWTimer::EraseTimerCallback(a, 1);
  fired_.clear();
  KWTimer::SetInterval(0, z, 1);
  // The clock stands at 135, so a period of one millisecond gives 136, 137 and 138.
  KWClock::Advance(3);
  EXPECT_EQ((FireLog{"z/1@136", "z/1@137", "z/1@138"}), fired_);
}

TEST_F(KWTimerTest, SettingAgainReplacesDeadlineAndKind) {
  CKWComPtr<Timer> a = Make("a"), b = Make("b");
  KWTimer::SetInterval(10, a, 1);
  KWTimer::SetTimeout(100, b, 1);
  KWClock::Advance(15);
  KWTimer::SetTimeout(40, a, 1);  // the interval becomes a one-shot timer at 55
  KWTimer::SetTimeout(100, b, 1); // b moves from 100 to 115
  // Callback and id together name one timer, so setting it again replaces it and the count stays
  // at 2.
  EXPECT_EQ(2u, KWTimer::GetTimerCount());
  KWClock::Advance(200);
  EXPECT_EQ((FireLog{"a/1@10", "a/1@55", "b/1@115"}), fired_);
  EXPECT_EQ(0u, KWTimer::GetTimerCount());
}

TEST_F(KWTimerTest, CallbacksMayEraseAndSetTimersDuringAdvance) {
  CKWComPtr<Timer> a = Make("a"), b = Make("b"), c = Make("c"), d = Make("d");
  a->onFire = [&](DWORD) {
    // True in the second firing, at tick 20, since fires is raised after the hook. b is due at 20
    // as well but was set later, so it can still be stopped here.
    if (a->fires == 1) {
      EXPECT_EQ(S_OK, KWTimer::EraseTimerCallback(b, 1));  // due at the same deadline, not yet fired
      EXPECT_EQ(S_OK, KWTimer::EraseTimerCallback(a, 1));  // its own interval
    }
  };
  c->onFire = [&](DWORD id) {
    // Counted from the callback's own tick: 90 + 20 = 110, beyond the target of 100.
    if (id == 1) KWTimer::SetTimeout(20, c, 2);  // past the target: waits for the next Advance
    if (id == 3) KWTimer::SetTimeout(0, d, 1);   // due now: fires in this Advance
  };
  KWTimer::SetInterval(10, a, 1);
  KWTimer::SetTimeout(20, b, 1);
  KWTimer::SetTimeout(90, c, 1);
  KWTimer::SetTimeout(100, c, 3);
  KWClock::Advance(100);
  EXPECT_EQ((FireLog{"a/1@10", "a/1@20", "c/1@90", "c/3@100", "d/1@100"}), fired_);
  EXPECT_TRUE(KWTimer::IsTimerSet(c, 2));
  KWClock::Advance(10);
  EXPECT_EQ("c/2@110", fired_.back());

  KWTimer::SetTimeout(0, d, 2);
  // Moves no time but still fires what is already due.
  KWClock::Advance(0);
  EXPECT_EQ("d/2@110", fired_.back());
}

TEST_F(KWTimerTest, ServiceHoldsOneReferenceWhileSet) {
  CKWComPtr<Timer> once = Make("once"), every = Make("every"), reset = Make("reset"), self = Make("self");
  KWTimer::SetTimeout(10, once, 1);
  KWTimer::SetInterval(10, every, 1);
  // Set three times in changing kinds: each replacement must give back the reference of the timer
  // before it, or the object would outlive its single firing at 10.
  KWTimer::SetTimeout(10, reset, 1);
  KWTimer::SetInterval(10, reset, 1);
  KWTimer::SetTimeout(10, reset, 1);
  // Erases its own timer while the service's reference is the only one: the object must live
  // until its callback has returned.
  Timer* selfRaw = self.get();
  // Captures the raw pointer because a counted one would keep the object alive through its own
  // hook.
  self->onFire = [selfRaw](DWORD id) { KWTimer::EraseTimerCallback(selfRaw, id); };
  KWTimer::SetInterval(5, self, 1);
  once = nullptr;
  every = nullptr;
  reset = nullptr;
  self = nullptr;
  // The test holds no references any more, so the four objects live by their timers alone.
  EXPECT_EQ(4, Live());

  KWClock::Advance(5);
  // self erased its interval in its first firing at 5 and was freed once the callback had
  // returned.
  EXPECT_EQ(3, Live());
  KWClock::Advance(5);  // once and reset fired their one time
  EXPECT_EQ(1, Live());
  KWClock::Advance(25);
  // At tick 35 just the interval is left, after firing at 10, 20 and 30.
  EXPECT_EQ(1, Live());
  EXPECT_EQ((FireLog{"self/1@5", "once/1@10", "every/1@10", "reset/1@10", "every/1@20", "every/1@30"}),
            fired_);
  KWTimer::EraseAll();
  EXPECT_EQ(0, Live());
}

TEST_F(KWTimerTest, TimersAreKeyedByCallbackAndId) {
  CKWComPtr<Timer> a = Make("a"), b = Make("b");
  // A null callback is refused and leaves no timer behind, as the count of 3 below confirms.
  EXPECT_EQ(E_FAIL, KWTimer::SetTimeout(10, nullptr, 1));
  EXPECT_EQ(E_FAIL, KWTimer::SetInterval(10, nullptr, 1));
  EXPECT_EQ(E_FAIL, KWTimer::EraseTimerCallback(nullptr, 1));
  EXPECT_FALSE(KWTimer::IsTimerSet(nullptr, 1));

  KWTimer::SetTimeout(10, a, 1);
  KWTimer::SetTimeout(10, a, 2);
  KWTimer::SetTimeout(10, b, 1);
  EXPECT_EQ(3u, KWTimer::GetTimerCount());
  EXPECT_TRUE(KWTimer::IsTimerSet(a, 2));
  EXPECT_FALSE(KWTimer::IsTimerSet(b, 2));

  EXPECT_EQ(S_OK, KWTimer::EraseTimerCallback(a, 1));
  // A second erase is no error, but S_FALSE tells the caller that nothing was set.
  EXPECT_EQ(S_FALSE, KWTimer::EraseTimerCallback(a, 1));
  EXPECT_FALSE(KWTimer::IsTimerSet(a, 1));
  EXPECT_TRUE(KWTimer::IsTimerSet(a, 2));
  KWClock::Advance(10);
  EXPECT_EQ((FireLog{"a/2@10", "b/1@10"}), fired_);
}

// Under the real clock a timer fires on the main loop's thread.
TEST_F(KWTimerTest, RealClockFiresOnTheMainLoop) {
  // Saved because the loops installed below are locals; the old ones must be back before those are
  // destroyed.
  Relay::MessageLoop* savedMain = Util::Misc::GetMainThreadLoop();
  Relay::MessageLoop* savedLogic = Util::Misc::GetLogicThreadLoop();
  KWClock::UseRealClock();
  Relay::ThreadMessageLoop mainLoop;
  Relay::ManualMessageLoop logicLoop;
  mainLoop.Start();
  Util::Misc::SetAsyncMsgLoops(&mainLoop, &logicLoop);

  CKWComPtr<Timer> a = Make("a");
  std::promise<bool> onMainLoop;
  a->onFire = [&](DWORD) { onMainLoop.set_value(mainLoop.IsCurrentThread()); };
  ASSERT_EQ(S_OK, KWTimer::SetTimeout(0, a, 1));
  // Blocks until the callback has run. The timer is one-shot, which matters because a promise
  // accepts a single value.
  EXPECT_TRUE(onMainLoop.get_future().get());
  // Must come before fires is read: the promise is fulfilled inside the hook, while fires is
  // raised after it on the other thread.
  mainLoop.Stop();  // the firing task has ended, references included
  EXPECT_EQ(0u, KWTimer::GetTimerCount());
  EXPECT_EQ(1, a->fires);

  Util::Misc::SetAsyncMsgLoops(savedMain, savedLogic);
}

// A main loop that holds whoever posts to it inside PostTask until it is let go, then refuses the
// task; what happens is logged in order.
class HeldLoop : public Relay::MessageLoop {
 public:
  bool PostTask(Relay::Task* task) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      entered_ = true;
      changed_.notify_all();
      // Waiting gives the mutex up, so the test can still enter Release and the wait functions
      // while the poster is held.
      changed_.wait(lock, [this] { return released_; });
      // Logged under the lock and before the poster returns, so a caller that waits for it cannot
      // log its own note first.
      log_.push_back("post left");
      left_ = true;
      changed_.notify_all();
    }
    // The task belongs to the loop even when it is refused, so it is destroyed here, outside the
    // lock because its destructor may run other code.
    delete task;
    return false;
  }
  bool IsCurrentThread() const override { return false; }
  // Looks at a flag rather than at a signal, so it returns at once if the poster got there
  // earlier.
  void WaitEntered() { Wait([this] { return entered_; }); }
  void WaitLeft() { Wait([this] { return left_; }); }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  void Note(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(what);
  }
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }

 private:
  template <class Pred>
  void Wait(Pred pred) {
    std::unique_lock<std::mutex> lock(mutex_);
    // One condition variable serves three flags, so a wakeup may concern another flag and the
    // predicate decides.
    changed_.wait(lock, pred);
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false, released_ = false, left_ = false;
  std::vector<std::string> log_;
};

// The host takes its loops down after each piece of work and destroys them; the timer thread may
// be on its way into the main loop then. Taking the loop down waits until it is out again.
TEST_F(KWTimerTest, TakingTheMainLoopDownWaitsForTheTimerThreadToLeaveIt) {
  Relay::MessageLoop* savedMain = Util::Misc::GetMainThreadLoop();
  Relay::MessageLoop* savedLogic = Util::Misc::GetLogicThreadLoop();
  KWClock::UseRealClock();
  auto mainLoop = std::make_unique<HeldLoop>();
  Relay::ManualMessageLoop logicLoop;
  Util::Misc::SetAsyncMsgLoops(mainLoop.get(), &logicLoop);
  CKWComPtr<Timer> a = Make("a");
  ASSERT_EQ(S_OK, KWTimer::SetTimeout(0, a, 1));
  // From here on the timer thread is known to be inside PostTask, which makes the overlap certain
  // instead of a matter of timing.
  mainLoop->WaitEntered();

  // The loop is let go only once the switch waits for it; a switch that does not wait returns first.
  Util::Misc::SetLoopSwitchWaitObserver([&] { mainLoop->Release(); });
  // Blocks until the poster is out. The observer lets it go during that wait, so "post left" must
  // be logged before "taken down".
  Util::Misc::SetAsyncMsgLoops(nullptr, nullptr);
  mainLoop->Note("taken down");
  Util::Misc::SetLoopSwitchWaitObserver(nullptr);
  // Changes nothing if the observer has already run; otherwise it frees the poster, so that the
  // test fails on the log instead of hanging.
  mainLoop->Release();
  // Keeps the loop alive until the poster has finished with its mutex-guarded part, even if the
  // switch did not wait.
  mainLoop->WaitLeft();
  EXPECT_EQ((std::vector<std::string>{"post left", "taken down"}), mainLoop->Log());
  mainLoop.reset();
  // The loop refused the task, so the callback never ran.
  EXPECT_TRUE(fired_.empty());

  // Comes after the loop is destroyed, which is possible because the installed loops have been
  // null since the switch.
  Util::Misc::SetAsyncMsgLoops(savedMain, savedLogic);
}

}  // namespace
