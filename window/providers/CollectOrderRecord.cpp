/*
 * Reduces item trees to small records and compares them, so a list can be sorted without reading
 * the trees again.
 */
#include "window/providers/CollectOrderRecord.h"

#include "core/records/ItemRecord.h"

DWORD CollectOrderSeconds(IKWData* item, const char* key) {
  const uint64_t ms = item ? item->GetTime64(key, 0) : 0;
  // Tested before the division, which would lose the marker that IsPendingOrderRecord looks for.
  if (ms == ItemRecord::kNeverSynced) return 0xFFFFFFFFu;
  // 1999 ms becomes 1 second, so times within one second compare as equal.
  return static_cast<DWORD>(ms / 1000);
}

CollectOrderRecord MakeCollectOrderRecord(IKWData* item) {
  CollectOrderRecord r;
  if (!item) return r;
  r.dwId = item->GetDWord(ItemKey::dwId, 0);
  r.dwLocalTime = CollectOrderSeconds(item, ItemKey::u64LocalTime);
  r.dwServerTime = CollectOrderSeconds(item, ItemKey::u64ServerTime);
  r.dwDraftTime = ItemRecord::HasDrafts(item) ? r.dwLocalTime : 0;
  return r;
}

bool IsPendingOrderRecord(const CollectOrderRecord& r) { return r.dwDraftTime != 0 || r.dwServerTime == 0xFFFFFFFFu; }

namespace {
DWORD PendingKey(const CollectOrderRecord& r) { return r.dwDraftTime != 0 ? r.dwDraftTime : r.dwLocalTime; }
}  // namespace

bool CollectOrderBefore(const CollectOrderRecord& a, const CollectOrderRecord& b) {
  const bool pa = IsPendingOrderRecord(a);
  const bool pb = IsPendingOrderRecord(b);
  if (pa != pb) return pa;
  // Equal keys answer false both ways, as a strict order needs.
  if (pa) return PendingKey(a) > PendingKey(b);
  return a.dwServerTime > b.dwServerTime;
}
