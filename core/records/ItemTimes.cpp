/*
 * Converts between the milliseconds kept in item records and the seconds used for display, and
 * picks which of an item's times to show.
 */
#include "core/records/ItemTimes.h"

#include "client/basalt/KWClock.h"
#include "core/records/ItemRecord.h"

// The remainder is dropped: 1999 ms gives 1, and SecondsToMs turns that into 1000.
uint64_t MsToSeconds(uint64_t ms) { return ms / 1000; }

int64_t SecondsToMs(uint64_t seconds) { return static_cast<int64_t>(seconds * 1000); }

int64_t MakeDayTime(int year, int month, int day) {
  KWCalendar cal;
  cal.year = year;
  cal.month = month;
  cal.day = day;
  return KWClock::FromLocalCalendar(cal);
}

DWORD GetItemDisplayTime(IKWData* item) {
  if (!item) return 0;
  const uint64_t unset = ItemRecord::kNeverSynced;
  // With the never-synced mark as default, a missing field reads like an unsynced one.
  const uint64_t local = item->GetTime64(ItemKey::u64LocalTime, unset);
  const uint64_t server = item->GetTime64(ItemKey::u64ServerTime, unset);
  if (ItemRecord::HasDrafts(item)) return local == unset ? 0xFFFFFFFFu : static_cast<DWORD>(local / 1000);
  return static_cast<DWORD>((server != unset ? server : local) / 1000);
}

int64_t GetRegulatedNowMs() { return static_cast<int64_t>(Util::Time::GetRegulatedMilliTime()); }
