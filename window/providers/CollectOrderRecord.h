// The list order record: what a list keeps per item to order it, 16 bytes, times in seconds.
// Drafts and items not yet on the server stand above every synced item, newest first; synced
// items follow by server time, newest first.
#pragma once

#include "client/basalt/KWData.h"

struct CollectOrderRecord {
  DWORD dwId = 0;
  DWORD dwLocalTime = 0;
  DWORD dwServerTime = 0;
  DWORD dwDraftTime = 0;
};
static_assert(sizeof(CollectOrderRecord) == 16, "the order record is four 32-bit words");

// A time of an item record (milliseconds) as the record keeps it: seconds cut to 32 bits, the
// never-synchronised value as 0xFFFFFFFF, a missing key as 0.
DWORD CollectOrderSeconds(IKWData* item, const char* key);
// The record of an item tree: dwId, the two times, and the local time again as the draft time
// when the item has a Drafts sub-tree. A null tree gives the empty record.
CollectOrderRecord MakeCollectOrderRecord(IKWData* item);

// A draft or an item not yet on the server.
bool IsPendingOrderRecord(const CollectOrderRecord& r);
// The list order as a strict less-than: a stands above b.
bool CollectOrderBefore(const CollectOrderRecord& a, const CollectOrderRecord& b);

struct CollectOrderLess {
  bool operator()(const CollectOrderRecord& a, const CollectOrderRecord& b) const { return CollectOrderBefore(a, b); }
};
