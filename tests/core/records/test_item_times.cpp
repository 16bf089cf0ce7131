/*
 * Checks the time conversions, the clock reading and the item accessors that the records code
 * builds on. Each test makes a fresh data tree or adjusts the fixture's clock, then compares exact
 * values. The accessor tests set only some fields, because what a reader returns for an absent
 * field matters as much as what it returns for a stored one.
 */
#include <gtest/gtest.h>

#include "client/basalt/KWClock.h"
#include "core/records/ItemReads.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTimes.h"
#include "testing/client/KWClientFixture.h"

namespace {

class ItemTimesTest : public KWClientFixture {
 protected:
  CKWComPtr<IKWData> NewTree() {
    CKWComPtr<IKWData> d;
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot compile in a
    // function that returns one.
    EXPECT_EQ(S_OK, Util::Data::CreateKWData(&d));
    return d;
  }
};

TEST_F(ItemTimesTest, UnitConversionsTruncateTowardsZero) {
  EXPECT_EQ(1767225600u, MsToSeconds(1767225600999ull));
  EXPECT_EQ(0u, MsToSeconds(999));
  EXPECT_EQ(1767225600000ll, SecondsToMs(1767225600ull));
}

// With an offset of +480 minutes, local midnight falls 28800 seconds before UTC midnight. The 2000
// date covers a leap day in a century year.
TEST_F(ItemTimesTest, DayTimeIsLocalMidnight) {
  EXPECT_EQ(1767225600, MakeDayTime(2026, 1, 1));
  KWClock::SetTimeZoneOffsetMinutes(8 * 60);
  EXPECT_EQ(1767225600 - 8 * 3600, MakeDayTime(2026, 1, 1));
  EXPECT_EQ(951782400 - 8 * 3600, MakeDayTime(2000, 2, 29));
}

TEST_F(ItemTimesTest, RegulatedNowFollowsTheVirtualClockAndServerOffset) {
  EXPECT_EQ(static_cast<int64_t>(KWTestClient::kStartWallMs), GetRegulatedNowMs());
  // Both adjustments add up: 1500 ms of advance less a 500 ms server offset leaves 1000 ms past
  // the start.
  client().Advance(1500);
  KWClock::SetServerOffsetMs(-500);
  EXPECT_EQ(static_cast<int64_t>(KWTestClient::kStartWallMs) + 1000, GetRegulatedNowMs());
}

TEST_F(ItemTimesTest, DisplayTimeChoosesDraftLocalServerInThatOrder) {
  const uint64_t never = ItemRecord::kNeverSynced;
  struct Case {
    const char* what;
    bool drafts;
    bool hasLocal;
    uint64_t local;
    bool hasServer;
    uint64_t server;
    DWORD shown;
  } cases[] = {
      {"synced item shows server time", false, true, 5000000, true, 7000999, 7000},
      {"never synced shows local time", false, true, 5000999, true, never, 5000},
      {"missing server time counts as never synced", false, true, 5000000, false, 0, 5000},
      {"draft shows local time", true, true, 5000000, true, 7000000, 5000},
      {"draft without local time", true, false, 0, true, 7000000, 0xFFFFFFFFu},
      {"nothing set", false, false, 0, false, 0, static_cast<DWORD>(never / 1000)},
  };
  for (const Case& c : cases) {
    CKWComPtr<IKWData> item = NewTree();
    // A field is left out rather than stored as zero, so the rows can tell absent from present.
    if (c.hasLocal) item->SetTime64(ItemKey::u64LocalTime, c.local);
    if (c.hasServer) item->SetTime64(ItemKey::u64ServerTime, c.server);
    if (c.drafts) {
      CKWComPtr<IKWData> drafts;
      // An empty Drafts node is enough to make the item a draft. Local time is then used even if
      // absent, giving 0xFFFFFFFF instead of falling back to the server time.
      item->GetOrCreateData(ItemKey::Drafts, &drafts);
    }
    EXPECT_EQ(c.shown, GetItemDisplayTime(item)) << c.what;
  }
}

TEST_F(ItemTimesTest, TypedReadsUseTheirDefaults) {
  CKWComPtr<IKWData> item = NewTree();
  EXPECT_EQ(0xFFFFFFFFu, GetDataDword(item, ItemKey::dwFolderId));
  EXPECT_EQ(0u, GetDataU64(item, ItemKey::u64LocalTime));
  // The old text proves that reading a missing title clears the output string.
  CKWStringW s(u"stale");
  GetDataString(s, item, ItemKey::strTitle);
  EXPECT_TRUE(s.IsEmpty());

  item->SetDWord(ItemKey::dwFolderId, 7);
  // This value needs more than 32 bits, so a read narrowed to a DWORD would return 0x23456789 and
  // fail.
  item->SetTime64(ItemKey::u64LocalTime, 0x123456789ull);
  item->SetString(ItemKey::strTitle, u"t");
  EXPECT_EQ(7u, GetDataDword(item, ItemKey::dwFolderId));
  EXPECT_EQ(0x123456789ull, GetDataU64(item, ItemKey::u64LocalTime));
  GetDataString(s, item, ItemKey::strTitle);
  EXPECT_EQ(u"t", s.str());
}

// Both conditions must hold: dwBid is 2 and the author text is not empty.
TEST_F(ItemTimesTest, OnlySocialSpaceItemsNameTheirAuthorByText) {
  struct Case {
    DWORD bid;
    const char16_t* author;
    BOOL result;
  } cases[] = {{2, u"someone", TRUE}, {2, u"", FALSE}, {1, u"someone", FALSE}};
  for (const Case& c : cases) {
    CKWComPtr<IKWData> item = NewTree();
    item->SetDWord(ItemKey::dwBid, c.bid);
    item->SetString(ItemKey::strAuthorUin, c.author);
    EXPECT_EQ(c.result, HasStrAuthor(item)) << c.bid;
  }
}

}  // namespace
