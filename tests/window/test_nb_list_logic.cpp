// The paging list logic in its real chain: a recording outer list logic around it, the base list
// logic and a real list control below it, the personal data provider beside it, and a recording
// manager whose load events travel the named-event route. Pages of twenty rows, the queue for
// what orders below the bottom row, the footer on "more", folder and search changes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/base/KWNamedEvents.h"
#include "items/base/UiEventIds.h"
#include "testing/module/RecordingListLogic.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/window/ListLogicSupport.h"
#include "window/list/ListCtrlEvents.h"
#include "window/providers/KWDataFilters.h"
#include "window/providers/KWDataProvider.h"

namespace {

constexpr DWORD kAll = 0xFFFFFFFFu;

class NBListLogicTest : public ListLogicFixture {
 protected:
  void SetUp() override {
    ListLogicFixture::SetUp();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetReadStore(false);
    MakeChain();
  }
  void MakeChain() {
    ASSERT_EQ(KWCreateObject<CKWRecordingListLogic>(&outerRef_), S_OK);
    outer_ = static_cast<CKWRecordingListLogic*>(outerRef_.get());
    outer_->ReadItemsFrom(mgr_->Mgr());
    ASSERT_EQ(CreateDataProvider(kDataProviderPersonal, &provider_), S_OK);
    ASSERT_EQ(outerRef_->Attach(list_.As<IPWFrame>(), nullptr), S_OK);
    ASSERT_EQ(outerRef_->SetDataProvider(provider_), S_OK);
    loader_ = outerRef_.As<IKWListDataLoader>();
    handler_ = outerRef_.As<IKWEventHandler>();
  }
  // A fresh chain on the same list control, as a window opened again.
  void logicReset() {
    loader_ = nullptr;
    handler_ = nullptr;
    outerRef_ = nullptr;
    provider_ = nullptr;
    list_->RemoveAllRows();
    MakeChain();
  }
  void TearDown() override {
    loader_ = nullptr;
    handler_ = nullptr;
    outerRef_ = nullptr;
    provider_ = nullptr;
    mgr_->ForgetItems();
    mgr_.reset();
    ListLogicFixture::TearDown();
  }
  // Items first..last, each newer than the next.
  void Give(DWORD first, DWORD last, uint64_t newestSeconds = 100000) {
    for (DWORD id = first; id <= last; ++id) mgr_->SetItem(id, TextItem(id, newestSeconds - id));
  }
  static std::vector<DWORD> Range(DWORD first, DWORD last) {
    std::vector<DWORD> ids;
    for (DWORD id = first; id <= last; ++id) ids.push_back(id);
    return ids;
  }
  // The store's page for a filter, as the manager's load event carries it.
  static void FirePage(DWORD folder, DWORD bits, const char16_t* keyword, const std::vector<DWORD>& ids, bool first,
                       bool noMore) {
    CKWComPtr<IKWData> page;
    Util::Data::CreateKWData(&page);
    CKWComPtr<IKWArray> lids;
    page->GetOrCreateArray("arrLids", &lids);
    for (DWORD id : ids) lids->AddDWord(id);
    page->SetDWord("dwFolderID", folder);
    page->SetDWord("dwBit", bits | 0x80000000u);
    page->SetString("strKeyword", keyword);
    if (first) page->SetBool("bReload", true);
    page->SetBool("bNoMore", noMore);
    FireTrovaryEvent(u"OnLoadDataEvent(eLoadData_Success, pData)",
                     [&](ITrovaryEvents* l) { l->OnLoadDataEvent(eLoadData_Success, page); });
  }
  // Opens the list on items 1..n, all in one first page.
  void Open(DWORD n, bool noMore = false) {
    Give(1, n);
    ASSERT_EQ(loader_->LoadLocal(), S_OK);
    FirePage(kAll, 0, u"", Range(1, n), true, noMore);
  }
  // The store gains a text of the given time and the list is told of it; true when it became a row.
  bool AddStoredText(DWORD id, uint64_t serverSeconds) {
    mgr_->SetItem(id, TextItem(id, serverSeconds));
    CKWComPtr<IKWData> item;
    mgr_->Mgr()->GetItem(id, &item);
    EXPECT_EQ(outerRef_->AddItem(id, item), S_OK);
    BOOL shown = FALSE;
    outerRef_->ContainsItem(id, &shown);
    return shown != FALSE;
  }
  DWORD Queued() {
    DWORD total = 0;
    provider_->GetTotal(&total);
    return total;
  }
  std::vector<DWORD> Rows(DWORD upTo) { return RowOrder(Range(1, upTo)); }
  HRESULT More(bool descEnd) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetBool("bDescEnd", descEnd);
    return handler_->OnEvent(kUiMoreButtonClicked, 0, u"", data);
  }
  HRESULT Event(DWORD id, const char* key, DWORD value) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetDWord(key, value);
    return handler_->OnEvent(id, 0, u"", data);
  }
  HRESULT Search(const char16_t* keyword) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetString("strKeyword", keyword);
    return handler_->OnEvent(kUiSearchKeyword, 0, u"", data);
  }

  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  CKWComPtr<IKWListViewLogic> outerRef_;
  CKWRecordingListLogic* outer_ = nullptr;
  CKWComPtr<IKWDataProvider> provider_;
  CKWComPtr<IKWListDataLoader> loader_;
  CKWComPtr<IKWEventHandler> handler_;
};

TEST_F(NBListLogicTest, APageOf45ShowsTwentyRowsInOrderAndMoreShowsTwentyMoreThenAsksForTheNextPage) {
  Open(45);
  EXPECT_EQ(Rows(45), Range(1, 20));
  EXPECT_EQ(Queued(), 25u);
  EXPECT_EQ(outer_->loadLocalNextCalls, 0u);
  ASSERT_EQ(outer_->added.size(), 1u);
  EXPECT_TRUE(outer_->added[0].emptyBefore);
  const WindowEventLog::Event* loaded = windowLog_->Last(kUiLocalListLoaded);
  ASSERT_TRUE(loaded && loaded->data);
  EXPECT_FALSE(loaded->data->GetBool("bNoItems"));
  EXPECT_FALSE(loaded->data->GetBool("bNoMore"));

  list_->SetFooterState(kListFooterMore);
  ASSERT_EQ(More(false), S_OK);
  EXPECT_EQ(Rows(45), Range(1, 40));
  EXPECT_EQ(Queued(), 5u);
  // Fewer than twenty wait: the next local page is asked for, and the footer shows the loading.
  EXPECT_EQ(outer_->loadLocalNextCalls, 1u);
  EXPECT_EQ(Footer(), kListFooterLoading);
}

TEST_F(NBListLogicTest, TheFooterFollowsWhatMoreCouldDo) {
  struct Case {
    const char* what;
    DWORD items;
    bool noMore;
    DWORD footer;
    bool descEnd;
    DWORD footerAfter;
    size_t serverPulls;
  } kCases[] = {
      {"more with a full queue: loading", 45, false, kListFooterMore, false, kListFooterLoading, 0},
      {"nothing queued, no local page left, server end reached: nothing", 20, true, kListFooterMore, true,
       kListFooterNone, 0},
      {"nothing queued, no local page left: the server's older page", 20, true, kListFooterMore, false,
       kListFooterLoading, 1},
      {"queued rows left but no page to ask for: the button again", 45, true, kListFooterMore, true, kListFooterMore, 0},
      {"the server panel: searching the server", 20, true, kListFooterServerPanel, true, kListFooterSearchingNet, 1},
      {"the loading animation: nothing", 45, false, kListFooterLoading, false, kListFooterLoading, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    logicReset();
    Open(c.items, c.noMore);
    mgr_->Clear();
    list_->SetFooterState(c.footer);
    ASSERT_EQ(More(c.descEnd), S_OK);
    EXPECT_EQ(Footer(), c.footerAfter);
    EXPECT_EQ(mgr_->Count("SyncServerData"), c.serverPulls);
    if (c.serverPulls) {
      EXPECT_EQ(mgr_->Named("SyncServerData")[0].lid, 0u);
      EXPECT_EQ(mgr_->Named("SyncServerData")[0].kind, 50u);
    }
  }
}

TEST_F(NBListLogicTest, ABatchOfFiveNewRowsTopsTheListUpWithFifteenQueuedOnes) {
  Open(45);
  Give(101, 105, 200000);
  std::vector<CKWComPtr<IKWData>> batch;
  for (DWORD id = 101; id <= 105; ++id) {
    CKWComPtr<IKWData> item;
    mgr_->Mgr()->GetItem(id, &item);
    batch.push_back(item);
  }
  ASSERT_EQ(outerRef_->AddItems(ArrayOfItems(batch)), S_OK);
  std::vector<DWORD> expected = Range(101, 105);
  for (DWORD id : Range(1, 35)) expected.push_back(id);
  std::vector<DWORD> all = Range(101, 105);
  for (DWORD id : Range(1, 45)) all.push_back(id);
  EXPECT_EQ(RowOrder(all), expected);
  EXPECT_EQ(Queued(), 10u);
}

TEST_F(NBListLogicTest, AnItemOrderingBelowTheBottomRowIsQueuedAndShownWhenPagedDownTo) {
  Open(45);
  mgr_->SetItem(200, TextItem(200, 100000 - 30));  // between rows 29 and 31's times: below row 20
  CKWComPtr<IKWData> late;
  mgr_->Mgr()->GetItem(200, &late);
  ASSERT_EQ(outerRef_->AddItem(200, late), S_OK);
  BOOL shown = TRUE;
  outerRef_->ContainsItem(200, &shown);
  EXPECT_FALSE(shown);
  EXPECT_EQ(Queued(), 26u);
  list_->SetFooterState(kListFooterMore);
  ASSERT_EQ(More(false), S_OK);
  outerRef_->ContainsItem(200, &shown);
  EXPECT_TRUE(shown);
  // An item above the bottom row is shown at once.
  mgr_->SetItem(201, TextItem(201, 200000));
  CKWComPtr<IKWData> fresh;
  mgr_->Mgr()->GetItem(201, &fresh);
  ASSERT_EQ(outerRef_->AddItem(201, fresh), S_OK);
  outerRef_->ContainsItem(201, &shown);
  EXPECT_TRUE(shown);
}

// An item the store adds while the window's first page is on its way (as a new store's own note
// may) takes its place in that page's order: not kept as a row under a page it does not belong to.
TEST_F(NBListLogicTest, AnItemAddedBeforeTheFirstPageArrivesTakesItsPlaceInThatPage) {
  struct Case {
    const char* what;
    DWORD storeItems;
    uint64_t addedSeconds;
    std::vector<DWORD> rows;
    DWORD queued;
  } kCases[] = {
      {"an old item under a full page waits in the queue", 45, 100000 - 100, Range(1, 20), 26},
      {"an old item on a short page is its last row", 3, 100000 - 100, {1, 2, 3, 200}, 0},
      {"a new item tops the page", 45, 200000, {200, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                19}, 26},
      {"an empty store shows the item alone", 0, 100000 - 100, {200}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    logicReset();
    mgr_->ForgetItems();
    Give(1, c.storeItems);
    ASSERT_EQ(loader_->LoadLocal(), S_OK);
    EXPECT_FALSE(AddStoredText(200, c.addedSeconds)) << "a row before the page";
    std::vector<DWORD> page = Range(1, c.storeItems);
    // The store's page holds the item too when it was written before the page was read.
    if (c.storeItems == 3) page.push_back(200);
    FirePage(kAll, 0, u"", page, true, c.storeItems < 20);
    std::vector<DWORD> all = Range(1, c.storeItems);
    all.push_back(200);
    EXPECT_EQ(RowOrder(all), c.rows);
    EXPECT_EQ(Queued(), c.queued);
  }
}

// Once the first page is in, an item is shown or queued by the bottom row alone, also after a
// reload of the same folder that starts no new page.
TEST_F(NBListLogicTest, AfterTheFirstPageAnAddedItemIsShownAtOnceAgain) {
  Open(3, true);
  ASSERT_EQ(loader_->LoadLocal(), S_OK);
  EXPECT_TRUE(AddStoredText(200, 200000));
  EXPECT_EQ(RowOrder({1, 2, 3, 200}), (std::vector<DWORD>{200, 1, 2, 3}));
}

// A list given a new provider (the group window switching groups) loads its first page anew,
// though the filter stays the same: what comes meanwhile waits for that page too.
TEST_F(NBListLogicTest, ANewProviderMakesTheSameFilterAFirstPageAgain) {
  Open(3, true);
  CKWComPtr<IKWDataProvider> next;
  ASSERT_EQ(CreateDataProvider(kDataProviderPersonal, &next), S_OK);
  ASSERT_EQ(outerRef_->Clear(), S_OK);
  ASSERT_EQ(outerRef_->SetDataProvider(next), S_OK);
  provider_ = next;
  ASSERT_EQ(loader_->LoadLocal(), S_OK);
  EXPECT_FALSE(AddStoredText(200, 1000));
  FirePage(kAll, 0, u"", Range(1, 3), true, true);
  EXPECT_EQ(RowOrder({1, 2, 3, 200}), (std::vector<DWORD>{1, 2, 3, 200}));
}

TEST_F(NBListLogicTest, RemovingShownRowsBringsUpQueuedOnesAtMostTwenty) {
  Open(60);
  list_->SetFooterState(kListFooterMore);
  ASSERT_EQ(More(false), S_OK);
  ASSERT_EQ(Rows(60).size(), 40u);
  ASSERT_EQ(Queued(), 20u);
  ASSERT_EQ(outerRef_->RemoveItem(1), S_OK);
  EXPECT_EQ(Rows(60).size(), 40u);
  EXPECT_EQ(Queued(), 19u);
  CKWComPtr<IKWArray> ids = ArrayOfIds(Range(2, 31));
  ASSERT_EQ(outerRef_->RemoveItems(ids), S_OK);
  EXPECT_EQ(Rows(60), Range(32, 60));
  EXPECT_EQ(Queued(), 0u);
  // A queued id is only dequeued.
  EXPECT_GE(outer_->removedCalls, 2u);
}

// The bottom row orders no later than itself: told of again, it must not wait in the queue too,
// or its removal would take only the queued copy and leave the row.
TEST_F(NBListLogicTest, TheBottomRowAddedAgainAloneOrInABatchKeepsOneRowThatItsRemovalTakes) {
  struct Case {
    const char* what;
    bool batch;
  } kCases[] = {{"alone", false}, {"in a batch", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    logicReset();
    Open(45);
    CKWComPtr<IKWData> bottom;
    mgr_->Mgr()->GetItem(20, &bottom);
    if (c.batch)
      outerRef_->AddItems(ArrayOfItems({bottom}));
    else
      outerRef_->AddItem(20, bottom);
    EXPECT_EQ(Rows(45), Range(1, 20));
    EXPECT_EQ(Queued(), 25u);
    ASSERT_EQ(outerRef_->RemoveItem(20), S_OK);
    std::vector<DWORD> rows = Range(1, 19);
    rows.push_back(21);
    EXPECT_EQ(Rows(45), rows);
    EXPECT_EQ(Queued(), 24u);
  }
}

TEST_F(NBListLogicTest, ALocalPageForAnEarlierFolderIsIgnored) {
  Open(45);
  ASSERT_EQ(Event(kUiFolderCreated, "dwSrvFID", 3), S_OK);
  EXPECT_EQ(Rows(45), (std::vector<DWORD>{}));
  ASSERT_EQ(loader_->LoadLocal(), S_OK);
  // The folder changes again before folder 3's page comes.
  ASSERT_EQ(Event(kUiFolderCreated, "dwSrvFID", 4), S_OK);
  list_->SetFooterState(kListFooterNoData);
  windowLog_->events.clear();
  FirePage(3, 0, u"", Range(1, 45), true, false);
  EXPECT_EQ(Rows(45), (std::vector<DWORD>{}));
  EXPECT_EQ(Footer(), kListFooterNoData);
  EXPECT_FALSE(windowLog_->Last(kUiLocalListLoaded));
  // The same folder again changes nothing.
  EXPECT_EQ(Event(kUiFolderCreated, "dwSrvFID", 4), E_FAIL);
}

TEST_F(NBListLogicTest, ASearchWithoutALocalResultFor500MsClearsTheListAndSaysSo) {
  Open(45);
  windowLog_->events.clear();
  ASSERT_EQ(Search(u"abc"), S_OK);
  ASSERT_EQ(mgr_->Count("LoadData"), 2u);
  EXPECT_EQ(mgr_->Named("LoadData")[1].text, u"abc");
  EXPECT_EQ(Rows(45), (std::vector<DWORD>{}));
  // A second keyword while pending loads again but neither clears again nor restarts the timer.
  client().Advance(300);
  ASSERT_EQ(Search(u"abcd"), S_OK);
  EXPECT_EQ(mgr_->Count("LoadData"), 3u);
  EXPECT_EQ(windowLog_->Ids(), (std::vector<DWORD>{kUiListCleared}));
  EXPECT_EQ(Search(u"abcd"), E_FAIL);
  client().Advance(200);
  EXPECT_EQ(Footer(), kListFooterSearching);
  EXPECT_EQ(windowLog_->Ids(), (std::vector<DWORD>{kUiListCleared, kUiListCleared, kUiFolderReloadFinished}));
}

TEST_F(NBListLogicTest, ASearchResultInTimeStopsTheTimerAndShowsItsRows) {
  Open(10);
  ASSERT_EQ(Search(u"w"), S_OK);
  FirePage(kAll, 0, u"w", {3, 4}, true, true);
  EXPECT_EQ(Rows(10), (std::vector<DWORD>{3, 4}));
  const WindowEventLog::Event* loaded = windowLog_->Last(kUiLocalSearchLoaded);
  ASSERT_TRUE(loaded && loaded->data);
  EXPECT_TRUE(loaded->data->GetBool("bNoMore"));
  client().Advance(1000);
  EXPECT_NE(Footer(), kListFooterSearching);
  EXPECT_FALSE(windowLog_->Last(kUiFolderReloadFinished));
}

TEST_F(NBListLogicTest, ANoteThePictureFilterRefusesIsToldToTheOuterLogic) {
  CKWComPtr<IKWDataFilter> filter;
  ASSERT_EQ(CreateDataFilter(kDataFilterPicture, &filter), S_OK);
  provider_.As<IKWDataFilterChain>()->AddFilter(filter);
  ASSERT_EQ(Event(kUiCategoryChanged, "dwSelCategory", 0x100), S_OK);
  CKWComPtr<IKWData> note = TextItem(9, 500);
  note->SetDWord(ItemKey::dwItemType, ItemType_RichText);
  note->SetDWord(ItemKey::dwCategory, ItemRecord::kCategoryNote);
  EXPECT_EQ(outerRef_->AddItem(9, note), E_FAIL);
  ASSERT_EQ(outer_->filterNotices.size(), 1u);
  EXPECT_EQ(outer_->filterNotices[0].first, static_cast<DWORD>(-2));
  // The category change loaded anew with the category's bits.
  EXPECT_EQ(mgr_->Named("LoadData").back().kind, 0x100u | 0x80000000u);
  EXPECT_EQ(Event(kUiCategoryChanged, "dwSelCategory", 0x100), E_FAIL);
}

TEST_F(NBListLogicTest, ANewerServerPageAddsItsItemsAsRowsAtOnce) {
  Open(5);
  ASSERT_EQ(handler_->OnEvent(kUiReloadList, 0, u"", nullptr), S_OK);
  ASSERT_EQ(mgr_->Count("SyncServerData"), 1u);
  EXPECT_EQ(mgr_->Named("SyncServerData")[0].lid, 1u);
  Give(301, 302, 300000);
  CKWComPtr<IKWData> page;
  Util::Data::CreateKWData(&page);
  CKWComPtr<IKWArray> lids;
  page->GetOrCreateArray("arrLids", &lids);
  lids->AddDWord(301);
  lids->AddDWord(302);
  page->SetDWord("dwFolderID", kAll);
  page->SetDWord("dwBit", 0x80000000u);
  page->SetString("strKeyword", u"");
  page->SetBool("bAsc", true);
  FireTrovaryEvent(u"OnUpdateListEvent(eUpdate, pData)", [&](ITrovaryEvents* l) { l->OnUpdateListEvent(1, page); });
  std::vector<DWORD> all = {301, 302, 1, 2, 3, 4, 5};
  EXPECT_EQ(RowOrder(all), all);
  const WindowEventLog::Event* loaded = windowLog_->Last(kUiServerListLoaded);
  ASSERT_TRUE(loaded && loaded->data);
  EXPECT_TRUE(loaded->data->GetBool("bAsc"));
}

}  // namespace
