// The list order: drafts and items not yet on the server above synced ones, newest first, and
// how an item's record is built from its times.
#include <gtest/gtest.h>

#include "client/basalt/KWData.h"
#include "core/records/ItemRecord.h"
#include "window/providers/CollectOrderRecord.h"

namespace {

// Checks the list order in two steps: the comparison of ready-made records, and the making of a
// record from an item's data. Record takes its times in seconds, as the comparison uses them,
// while Item takes milliseconds, so the conversion is covered by the second test alone.
constexpr uint64_t kNever = ItemRecord::kNeverSynced;

CollectOrderRecord Record(DWORD id, DWORD local, DWORD server, DWORD draft) { return {id, local, server, draft}; }

CKWComPtr<IKWData> Item(DWORD id, uint64_t localMs, uint64_t serverMs, bool draft) {
  CKWComPtr<IKWData> item;
  Util::Data::CreateKWData(&item);
  item->SetDWord(ItemKey::dwId, id);
  item->SetTime64(ItemKey::u64LocalTime, localMs);
  item->SetTime64(ItemKey::u64ServerTime, serverMs);
  if (draft) {
    CKWComPtr<IKWData> drafts;
    // An empty Drafts node is enough to mark the item as a draft; nothing is put into it.
    item->GetOrCreateData(ItemKey::Drafts, &drafts);
  }
  return item;
}

TEST(CollectOrderRecordTest, TheOrderPutsPendingItemsFirstAndNewerItemsHigher) {
  struct Case {
    const char* what;
    CollectOrderRecord a, b;
    bool aBeforeB;
  } kCases[] = {
      {"synced: server time 200 s before 100 s", Record(1, 10, 200, 0), Record(2, 10, 100, 0), true},
      {"synced: 100 s not before 200 s", Record(2, 10, 100, 0), Record(1, 10, 200, 0), false},
      {"a draft before a synced item", Record(1, 50, 100, 50), Record(2, 10, 200, 0), true},
      {"a synced item never before a draft", Record(2, 10, 200, 0), Record(1, 50, 100, 50), false},
      {"an unsynced item after a later draft", Record(1, 300, 0xFFFFFFFF, 0), Record(2, 400, 100, 400), false},
      {"a later draft before an unsynced item", Record(2, 400, 100, 400), Record(1, 300, 0xFFFFFFFF, 0), true},
      {"an unsynced item before every synced one", Record(1, 1, 0xFFFFFFFF, 0), Record(2, 1, 0xFFFFFFFE, 0), true},
      {"equal keys: neither first", Record(1, 5, 100, 0), Record(2, 9, 100, 0), false},
      {"equal pending keys: neither first", Record(1, 300, 0xFFFFFFFF, 0), Record(2, 300, 0xFFFFFFFF, 0), false},
  };
  // Pending records compare by draft time or, without a draft, by local time: the draft at 400
  // precedes the unsynced item at 300, although its server time is just 100. Synced ones compare
  // by server time alone, so local times 5 and 9 with server time 100 are equal. Equal records
  // must give false both ways, as sorting needs a strict order.
  for (const Case& c : kCases) EXPECT_EQ(CollectOrderBefore(c.a, c.b), c.aBeforeB) << c.what;
}

TEST(CollectOrderRecordTest, TheRecordTakesSecondsAndMarksWhatIsMissingOrNeverSynced) {
  // Milliseconds are cut, not rounded: 300999 becomes 300.
  CollectOrderRecord r = MakeCollectOrderRecord(Item(7, 300999, 200000, false));
  EXPECT_EQ(r.dwId, 7u);
  EXPECT_EQ(r.dwLocalTime, 300u);
  EXPECT_EQ(r.dwServerTime, 200u);
  EXPECT_EQ(r.dwDraftTime, 0u);
  EXPECT_FALSE(IsPendingOrderRecord(r));

  // The never-synced mark becomes 0xFFFFFFFF instead of being divided by 1000, and the draft time
  // is taken from the local time, 400000 ms giving 400.
  r = MakeCollectOrderRecord(Item(8, 400000, kNever, true));
  EXPECT_EQ(r.dwServerTime, 0xFFFFFFFFu);
  EXPECT_EQ(r.dwDraftTime, 400u);
  EXPECT_TRUE(IsPendingOrderRecord(r));

  r = MakeCollectOrderRecord(Item(9, kNever, 5000, false));
  EXPECT_EQ(r.dwLocalTime, 0xFFFFFFFFu);

  // A missing time is 0, not "never synchronised".
  CKWComPtr<IKWData> bare;
  Util::Data::CreateKWData(&bare);
  bare->SetDWord(ItemKey::dwId, 3);
  r = MakeCollectOrderRecord(bare);
  EXPECT_EQ(r.dwLocalTime, 0u);
  EXPECT_EQ(r.dwServerTime, 0u);
  // A server time of 0 therefore counts as synced, and such an item ranks as the oldest and not
  // among the pending ones.
  EXPECT_FALSE(IsPendingOrderRecord(r));
}

}  // namespace
