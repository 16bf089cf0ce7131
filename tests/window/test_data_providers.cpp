// The data providers: the queue handed out a few ids at a time, the local load and the server
// page asked only for the current filter, the manager's events merged or dropped by their
// filter, and the group profile's differences. The manager is a recording double; its events
// travel the real named-event route to the provider.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/async/KWEventDelegates.h"
#include "core/base/KWNamedEvents.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "public/IGroupCollectionEvents.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingGroupMgr.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "window/providers/KWDataFilters.h"
#include "window/providers/KWDataProvider.h"

namespace {

// The provider adds this bit to the bits of every load it asks for, even when the keyword is
// empty. Pages must carry it too, or they count as pages of another filter.
constexpr DWORD kKeywordBit = 0x80000000u;

// Records the provider's load callbacks.
class LoadLog : public IKWDataLoadCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDataLoadCallback)
  KW_END_INTERFACE_MAP()
  struct Call {
    // Tells the two callbacks apart and with that the meaning of flag: the reload mark for a local
    // load, the ascending mark for a server page.
    bool local;
    int code;
    BOOL flag;
    CKWComPtr<IKWData> data;
  };
  HRESULT OnLoadSrv(int code, BOOL asc, IKWData* data) override {
    calls.push_back({false, code, asc, data});
    return S_OK;
  }
  HRESULT OnLoadLocal(int code, BOOL reload, IKWData* data) override {
    calls.push_back({true, code, reload, data});
    return S_OK;
  }
  std::vector<Call> calls;
};

// A second listener of the list-update event, after the provider: what ids it reads.
class UpdateListener {
 public:
  UpdateListener() {
    CreateDelegate27(events_, this);
    // Only the slot of the list update is connected. The delegate holds a plain pointer to this
    // object, which is why the destructor releases it.
    ConnectHandlerSlot<12>(events_, &UpdateListener::OnUpdateListEvent);
  }
  ~UpdateListener() { ReleaseDelegate(events_); }
  ITrovaryEvents* Events() const { return events_.get(); }
  HRESULT OnUpdateListEvent(int, IKWData* data) {
    CKWComPtr<IKWArray> lids;
    // The list is emptied first, so it shows the latest event only. An entry that is not a plain
    // number is noted as 0: had the provider put items in place of the ids, this listener would
    // see zeros.
    seen.clear();
    if (data && SUCCEEDED(data->GetArray("arrLids", &lids)) && lids)
      for (size_t i = 0; i < lids->GetCount(); ++i)
        seen.push_back(lids->GetKind(i) == KWDataKind::DWord ? lids->GetDWord(i) : 0);
    return S_OK;
  }
  std::vector<DWORD> seen;

 private:
  CKWComPtr<CKWDelegate27<UpdateListener>> events_;
};

CKWComPtr<IKWData> Item(DWORD id, uint64_t serverSeconds, DWORD type = ItemType_Text, DWORD folder = 0) {
  CKWComPtr<IKWData> item, summary;
  Util::Data::CreateKWData(&item);
  item->SetDWord(ItemKey::dwId, id);
  item->SetDWord(ItemKey::dwItemType, type);
  item->SetDWord(ItemKey::dwCategory, 1);
  item->SetDWord(ItemKey::dwFolderId, folder);
  // Both times are the same moment in milliseconds, so the order of the queue comes out alike
  // whichever of them it is sorted by.
  item->SetTime64(ItemKey::u64LocalTime, serverSeconds * 1000);
  item->SetTime64(ItemKey::u64ServerTime, serverSeconds * 1000);
  item->GetOrCreateData(ItemKey::Summary, &summary);
  summary->SetString(ItemKey::strAbstract, u"words");
  return item;
}

// A page names the filter it was loaded for: folder, bits and keyword. The provider compares these
// with its current filter before it takes the ids, so a test gets a page dropped by changing one
// of them.
CKWComPtr<IKWData> Page(DWORD folder, DWORD bits, const char16_t* keyword, const std::vector<DWORD>& ids) {
  CKWComPtr<IKWData> page;
  CKWComPtr<IKWArray> lids;
  Util::Data::CreateKWData(&page);
  page->GetOrCreateArray("arrLids", &lids);
  for (DWORD id : ids) lids->AddDWord(id);
  page->SetDWord("dwFolderID", folder);
  page->SetDWord("dwBit", bits | kKeywordBit);
  page->SetString("strKeyword", keyword);
  return page;
}

std::vector<DWORD> Ids(IKWArray* ids) {
  std::vector<DWORD> out;
  for (size_t i = 0; ids && i < ids->GetCount(); ++i) out.push_back(ids->GetDWord(i));
  return out;
}

class DataProviderTest : public KWClientFixture {
 protected:
  // The manager double stands before the provider is made. The loader and the chain are other
  // interfaces of the same provider object, so a filter added through one takes effect in loads
  // started through the other.
  void SetUp() override {
    KWClientFixture::SetUp();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetReadStore(false);
    ASSERT_EQ(CreateDataProvider(kDataProviderPersonal, &provider_), S_OK);
    ASSERT_TRUE(provider_);
    loader_ = provider_.As<IKWDataLoader>();
    chain_ = provider_.As<IKWDataFilterChain>();
    KWCreateObject<LoadLog>(&logRef_);
    log_ = static_cast<LoadLog*>(logRef_.get());
  }
  // Each of the three interface pointers keeps the provider alive, so all must go before the
  // manager does. The base fixture is torn down last because the event route and the log belong to
  // it.
  void TearDown() override {
    loader_ = nullptr;
    chain_ = nullptr;
    provider_ = nullptr;
    logRef_ = nullptr;
    mgr_->ForgetItems();
    mgr_.reset();
    KWClientFixture::TearDown();
  }
  void Give(const std::vector<CKWComPtr<IKWData>>& items) {
    for (const auto& item : items) mgr_->SetItem(item->GetDWord(ItemKey::dwId), item);
  }
  // Items 1..n, item 1 the newest.
  void GiveNewestFirst(DWORD n) {
    // Item 1 gets 999 seconds, item 2 gets 998 and so on, so the queue hands them out by rising
    // id. The subtraction is unsigned, so n must not exceed 1000.
    for (DWORD id = 1; id <= n; ++id) mgr_->SetItem(id, Item(id, 1000 - id));
  }
  // The event goes by its name through the real route, and the listeners have run when this
  // returns. The tests can therefore read the queue and the log at once.
  static void FireLoad(IKWData* page) {
    FireTrovaryEvent(u"OnLoadDataEvent(eLoadData_Success, pData)",
                     [&](ITrovaryEvents* l) { l->OnLoadDataEvent(eLoadData_Success, page); });
  }
  static void FireUpdate(int result, IKWData* data) {
    FireTrovaryEvent(u"OnUpdateListEvent(eUpdate, pData)", [&](ITrovaryEvents* l) { l->OnUpdateListEvent(result, data); });
  }
  DWORD Total() {
    // Starts at a value no test expects, so a GetTotal that writes nothing is not taken for an
    // empty queue.
    DWORD total = 99;
    provider_->GetTotal(&total);
    return total;
  }
  // Returns the ids even when the call is expected to fail, since a fetch that comes up short
  // fails and still fills the array.
  std::vector<DWORD> Fetch(DWORD count, HRESULT expected) {
    CKWComPtr<IKWArray> ids;
    EXPECT_EQ(provider_->FetchData(count, &ids), expected);
    return Ids(ids);
  }

  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  CKWComPtr<IKWDataProvider> provider_;
  CKWComPtr<IKWDataLoader> loader_;
  CKWComPtr<IKWDataFilterChain> chain_;
  CKWComPtr<IKWDataLoadCallback> logRef_;
  LoadLog* log_ = nullptr;
};

TEST_F(DataProviderTest, FetchingMoreThanIsQueuedHandsOutWhatThereIsAndFails) {
  GiveNewestFirst(7);
  ASSERT_EQ(loader_->LoadLocal(0, 0, u"", logRef_), S_OK);
  // The page lists the ids out of order on purpose: the queue sorts them by time, so they come out
  // as 1 to 7.
  FireLoad(Page(0, 0, u"", {7, 3, 1, 5, 2, 6, 4}));
  EXPECT_EQ(Total(), 7u);
  client().ClearLog();
  // 20 are asked for and 7 are there: all 7 are handed out and leave the queue, and E_FAIL only
  // says that the request was not met in full. A caller that skips the array on failure would lose
  // those ids for good.
  EXPECT_EQ(Fetch(20, E_FAIL), (std::vector<DWORD>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Total(), 0u);
  EXPECT_TRUE(client().HasLogLine("CKWCollectDataProvider::FetchData!remains = 0"));
  CKWComPtr<IKWArray> none;
  // On an empty queue even a request for 0 ids fails, and this time no array is made.
  EXPECT_EQ(provider_->FetchData(0, &none), E_FAIL);
  EXPECT_FALSE(none);
  EXPECT_EQ(provider_->FetchData(1, nullptr), E_FAIL);
}

TEST_F(DataProviderTest, ALocalLoadAsksTheManagerWithTheKeywordBitAndTheCallbackGetsThePage) {
  GiveNewestFirst(3);
  ASSERT_EQ(loader_->LoadLocal(5, 0x10, u"k", logRef_), S_OK);
  ASSERT_EQ(mgr_->Count("LoadData"), 1u);
  // The recorder uses general field names: lid holds the folder, kind the bits and text the
  // keyword.
  EXPECT_EQ(mgr_->Named("LoadData")[0].lid, 5u);
  EXPECT_EQ(mgr_->Named("LoadData")[0].kind, 0x10u | kKeywordBit);
  EXPECT_EQ(mgr_->Named("LoadData")[0].text, u"k");
  EXPECT_TRUE(client().HasLogLine("CKWCollectDataProvider::LoadLocal!FirstLoadAsync"));
  CKWComPtr<IKWData> page = Page(5, 0x10, u"k", {1, 2, 3});
  // The mark travels in the page and arrives as the callback's flag.
  page->SetBool("bReload", true);
  FireLoad(page);
  ASSERT_EQ(log_->calls.size(), 1u);
  EXPECT_TRUE(log_->calls[0].local);
  EXPECT_EQ(log_->calls[0].code, kDataLoadSucceeded);
  EXPECT_TRUE(log_->calls[0].flag);
  EXPECT_TRUE(client().HasLogLine("CKWCollectDataProvider::OnLoadDataEvt!loadNum=3, totalNum=3"));
}

TEST_F(DataProviderTest, TheSameFilterAgainKeepsTheQueueAndTheEarlierCallback) {
  GiveNewestFirst(2);
  ASSERT_EQ(loader_->LoadLocal(0, 0, u"", logRef_), S_OK);
  FireLoad(Page(0, 0, u"", {1, 2}));
  CKWComPtr<IKWDataLoadCallback> other;
  KWCreateObject<LoadLog>(&other);
  // The same filter again succeeds without a new request, and the new callback is not taken up.
  // The page fired below therefore reaches the first callback a second time and the other one
  // never.
  EXPECT_EQ(loader_->LoadLocal(0, 0, u"", other), S_OK);
  EXPECT_EQ(mgr_->Count("LoadData"), 1u);
  EXPECT_EQ(Total(), 2u);
  FireLoad(Page(0, 0, u"", {}));
  EXPECT_EQ(log_->calls.size(), 2u);
  EXPECT_TRUE(static_cast<LoadLog*>(other.get())->calls.empty());
  // A null callback is refused even for a filter that is already loaded.
  EXPECT_EQ(loader_->LoadLocal(0, 0, u"", nullptr), E_FAIL);
}

TEST_F(DataProviderTest, ALoadTheManagerRefusedIsAskedForAgainButOneUnderWayIsNot) {
  mgr_.reset();  // no manager to take the load
  // The failed request must not count as a load under way, or the same filter would be taken for
  // loaded and its list would stay empty.
  EXPECT_EQ(loader_->LoadLocal(0, 0, u"", logRef_), E_FAIL);
  mgr_ = std::make_unique<RecordingTrovaryMgr>();
  mgr_->SetReadStore(false);
  EXPECT_EQ(loader_->LoadLocal(0, 0, u"", logRef_), S_OK);
  EXPECT_EQ(mgr_->Count("LoadData"), 1u);
  // No page has arrived yet; a request the manager has accepted is enough to stop a second one.
  EXPECT_EQ(loader_->LoadLocal(0, 0, u"", logRef_), S_OK);
  EXPECT_EQ(mgr_->Count("LoadData"), 1u);
}

TEST_F(DataProviderTest, AFilterTakenWithoutALoadEmptiesTheQueueAndTheNextLoadOfAnyFilterAsksTheManager) {
  GiveNewestFirst(2);
  ASSERT_EQ(loader_->LoadLocal(0, 0, u"", logRef_), S_OK);
  FireLoad(Page(0, 0, u"", {1, 2}));
  ASSERT_EQ(Total(), 2u);
  // The queue is emptied at once, not when the next page arrives, so no id of the old filter can
  // still be fetched.
  EXPECT_EQ(loader_->SetFilter(8, 0, u"", FALSE), S_OK);
  EXPECT_EQ(Total(), 0u);
  FireLoad(Page(0, 0, u"", {1}));  // a late page of the filter left
  EXPECT_EQ(Total(), 0u);
  // Going back to folder 0 asks again, for the second time in all, because its earlier ids were
  // thrown away.
  EXPECT_EQ(loader_->LoadLocal(0, 0, u"", logRef_), S_OK);
  EXPECT_EQ(mgr_->Count("LoadData"), 2u);
  EXPECT_EQ(loader_->SetFilter(8, 0, u"", FALSE), S_OK);
  // The filter is already 8 here, yet the manager is asked: SetFilter alone has started no load.
  // The provider thus has to remember whether a filter was requested, besides which filter it is.
  EXPECT_EQ(loader_->LoadLocal(8, 0, u"", logRef_), S_OK);
  EXPECT_EQ(mgr_->Count("LoadData"), 3u);
  EXPECT_EQ(loader_->LoadLocal(8, 0, u"", logRef_), S_OK);
  EXPECT_EQ(mgr_->Count("LoadData"), 3u) << "the load under way stands";
}

TEST_F(DataProviderTest, PagesOfAnotherFilterAreDroppedAndRepeatedIdsKeepTheirRecord) {
  GiveNewestFirst(4);
  ASSERT_EQ(loader_->LoadLocal(3, 0, u"", logRef_), S_OK);
  // Each of the three pages differs from the filter in one part only, so each part is shown to be
  // enough to drop a page.
  FireLoad(Page(4, 0, u"", {1}));       // another folder
  FireLoad(Page(3, 0x10, u"", {2}));    // other bits
  FireLoad(Page(3, 0, u"K", {3}));      // another keyword (case counts)
  // Success without a page must be ignored as well: neither the queue nor the callback sees it.
  FireTrovaryEvent(u"OnLoadDataEvent(eLoadData_Success, 0)", [](ITrovaryEvents* l) { l->OnLoadDataEvent(1, nullptr); });
  EXPECT_EQ(Total(), 0u);
  EXPECT_TRUE(log_->calls.empty());
  FireLoad(Page(3, 0, u"", {4, 2}));
  // Item 2 comes again with a newer time: the queued record stays as it was.
  mgr_->SetItem(2, Item(2, 5000));
  FireLoad(Page(3, 0, u"", {2}));
  // Item 2 appears once although two pages named it. Five are asked for and two are there, hence
  // the failure code.
  EXPECT_EQ(Fetch(5, E_FAIL), (std::vector<DWORD>{2, 4}));
}

TEST_F(DataProviderTest, AServerPageIsAskedOnlyForTheFilterOfTheLocalLoad) {
  ASSERT_EQ(loader_->LoadLocal(0, 0x10, u"k", logRef_), S_OK);
  // A server page may follow only a local load with the same filter. Here the keyword differs, so
  // the call fails before the manager is asked.
  EXPECT_EQ(loader_->LoadSrv(0, 0x10, u"other", logRef_, FALSE, 50), E_FAIL);
  EXPECT_EQ(mgr_->Count("SyncServerData"), 0u);
  ASSERT_EQ(loader_->LoadSrv(0, 0x10, u"k", logRef_, FALSE, 50), S_OK);
  ASSERT_EQ(mgr_->Count("SyncServerData"), 1u);
  EXPECT_EQ(mgr_->Named("SyncServerData")[0].lid, 0u);   // bAsc
  EXPECT_EQ(mgr_->Named("SyncServerData")[0].kind, 50u);  // page size
  EXPECT_TRUE(client().HasLogLine("CKWCollectDataProvider::LoadSrv!bAsc=0, dwSize=50"));
  EXPECT_EQ(loader_->LoadSrv(0, 0x10, u"k", nullptr, FALSE, 50), E_FAIL);
}

TEST_F(DataProviderTest, AnOlderServerPageIsMergedAndAFailedOneReportsMinusThree) {
  GiveNewestFirst(3);
  ASSERT_EQ(loader_->LoadLocal(0, 0, u"", logRef_), S_OK);
  ASSERT_EQ(loader_->LoadSrv(0, 0, u"", logRef_, FALSE, 50), S_OK);
  CKWComPtr<IKWData> page = Page(0, 0, u"", {3, 1});
  // The page has no ascending mark, so it counts as older and goes into the queue. The ids are
  // kept even though the result is a failure; the callback gets the failure code and may still
  // find 2 new ids to fetch.
  FireUpdate(eUpdateList_Failed, page);
  ASSERT_EQ(log_->calls.size(), 1u);
  EXPECT_FALSE(log_->calls[0].local);
  EXPECT_EQ(log_->calls[0].code, kDataLoadFailed);
  EXPECT_EQ(Total(), 2u);
  EXPECT_TRUE(client().HasLogLine("CKWCollectDataProvider::OnUpdateListEvt!Des, loadNum=2, totalNum=2"));
}

TEST_F(DataProviderTest, ANewerServerPageHandsTheConsumerItemsAndLeavesOtherListenersTheIds) {
  GiveNewestFirst(3);
  UpdateListener later;
  // The extra listener is registered after the provider, which SetUp has already made. It receives
  // the same tree, so it would notice anything the provider changed in it.
  client().Core()->RegisterExtension(KW_IID(ITrovaryEvents), GUID_NULL, 0, later.Events());
  ASSERT_EQ(loader_->LoadLocal(0, 0, u"", logRef_), S_OK);
  ASSERT_EQ(loader_->LoadSrv(0, 0, u"", logRef_, TRUE, 0xFFFFFFFF), S_OK);
  CKWComPtr<IKWData> page = Page(0, 0, u"", {1, 2});
  // This mark in the page decides the path: a newer page bypasses the queue and goes straight to
  // the consumer.
  page->SetBool("bAsc", true);
  FireUpdate(eUpdateList_Success, page);
  ASSERT_EQ(log_->calls.size(), 1u);
  CKWComPtr<IKWArray> handed;
  // The consumer finds item trees under the key that holds plain ids in the event. The queue stays
  // at 0, so fetching would not bring these items again.
  ASSERT_EQ(log_->calls[0].data->GetArray("arrLids", &handed), S_OK);
  ASSERT_EQ(handed->GetCount(), 2u);
  CKWComPtr<IKWData> first;
  ASSERT_EQ(handed->GetData(0, &first), S_OK);
  EXPECT_EQ(first->GetDWord(ItemKey::dwId), 1u);
  EXPECT_EQ(Total(), 0u);
  // The event's own tree is not rewritten: a later listener still reads the ids.
  EXPECT_EQ(later.seen, (std::vector<DWORD>{1, 2}));
  // The listener is a local object and has to be off the event before it is destroyed.
  client().Core()->UnregisterExtension(KW_IID(ITrovaryEvents), later.Events());
}

TEST_F(DataProviderTest, ANewerPageWhoseItemsAllFailTheFiltersStillReachesTheConsumer) {
  // Items of folder 0; the list shows folder 9.
  GiveNewestFirst(2);
  CKWComPtr<IKWDataFilter> filter;
  ASSERT_EQ(CreateDataFilter(kDataFilterPicture, &filter), S_OK);
  // The filter is added before the load because it receives its condition when the list's filter
  // changes.
  chain_->AddFilter(filter);
  ASSERT_EQ(loader_->LoadLocal(9, 0, u"", logRef_), S_OK);
  ASSERT_EQ(loader_->LoadSrv(9, 0, u"", logRef_, TRUE, 0xFFFFFFFF), S_OK);
  CKWComPtr<IKWData> page = Page(9, 0, u"", {1, 2});
  page->SetBool("bAsc", true);
  GetCollectDataCenter();  // folder 9 must be unknown to a real store, so that items of 0 fail
  FireUpdate(eUpdateList_Success, page);
  // The callback comes even though nothing is left, so the consumer learns that its request has
  // ended. The id array is then absent, not empty, and must be looked for before use.
  ASSERT_EQ(log_->calls.size(), 1u);
  EXPECT_FALSE(log_->calls[0].data->HasField("arrLids"));
  EXPECT_TRUE(client().HasLogLine("CKWCollectDataProvider::OnUpdateListEvt!Asc, loadNum=0"));
}

TEST_F(DataProviderTest, InsertIdGoesAfterEqualKeysAndRemoveIdFailsForAnUnknownId) {
  ASSERT_EQ(loader_->LoadLocal(0, 0, u"", logRef_), S_OK);
  mgr_->SetItem(1, Item(1, 300));
  mgr_->SetItem(2, Item(2, 100));
  FireLoad(Page(0, 0, u"", {1, 2}));
  // Item 1 has the same time, 300, so the new item 3 goes behind it. Item 4 with 500 goes to the
  // front and item 2 is removed, which gives 4, 1, 3.
  EXPECT_EQ(provider_->InsertId(0, Item(3, 300)), S_OK);
  EXPECT_EQ(provider_->InsertId(0, Item(4, 500)), S_OK);
  EXPECT_EQ(provider_->RemoveId(2), S_OK);
  EXPECT_EQ(provider_->RemoveId(2), E_FAIL);
  // Three are asked for and exactly three are queued, so the fetch succeeds although it empties
  // the queue.
  EXPECT_EQ(Fetch(3, S_OK), (std::vector<DWORD>{4, 1, 3}));
}

TEST_F(DataProviderTest, TheChainHoldsAFilterOnceAndStopsAtTheFirstThatRefuses) {
  CKWComPtr<IKWDataFilter> pic;
  CreateDataFilter(kDataFilterPicture, &pic);
  EXPECT_EQ(chain_->AddFilter(pic), S_OK);
  EXPECT_EQ(chain_->AddFilter(pic), S_OK);
  EXPECT_EQ(chain_->AddFilter(nullptr), E_FAIL);
  // The condition reaches the filter when the list's filter changes.
  ASSERT_EQ(loader_->LoadLocal(0xFFFFFFFF, 0x100, u"", logRef_), S_OK);
  CKWComPtr<IKWData> condition;
  pic->GetFilterData(&condition);
  ASSERT_TRUE(condition);
  // The filters get the bits as the caller gave them. The keyword bit is added only to what goes
  // to the manager, since the condition here is exactly 0x100.
  EXPECT_EQ(condition->GetDWord("dwBit"), 0x100u);
  EXPECT_EQ(condition->GetDWord("dwFolderID"), 0xFFFFFFFFu);
  EXPECT_EQ(chain_->MatchAll(Item(1, 10, ItemType_Text), nullptr), E_FAIL);
  EXPECT_EQ(chain_->MatchAll(Item(2, 10, ItemType_Pic), nullptr), S_OK);
  EXPECT_EQ(chain_->MatchAll(nullptr, nullptr), E_FAIL);
  CKWComPtr<IKWArray> in, out;
  Util::Data::CreateKWArray(&in);
  in->AddData(Item(1, 10, ItemType_Text));
  IKWArray* untouched = nullptr;
  // The chain differs from a single filter: when every item is refused it still succeeds and
  // leaves the output null, where Filter itself fails. Callers have to test the pointer.
  EXPECT_EQ(chain_->FilterAll(in, &untouched, 0), S_OK);
  EXPECT_EQ(untouched, nullptr);
  // One removal is enough although the filter was added twice, which shows that the second add was
  // not stored.
  chain_->RemoveFilter(pic);
  ASSERT_EQ(chain_->FilterAll(in, &out, 0), S_OK);
  // A chain without filters hands back the very array it was given. Changing the result would then
  // change the input.
  EXPECT_EQ(out.get(), in.get());
}

TEST_F(DataProviderTest, OnlyThePersonalAndGroupKindsAreMade) {
  CKWComPtr<IKWDataProvider> none;
  // As with the filters, an unknown kind succeeds with a null provider, so the result code alone
  // does not show that there is one.
  EXPECT_EQ(CreateDataProvider(3, &none), S_OK);
  EXPECT_FALSE(none);
  EXPECT_EQ(CreateDataProvider(1, nullptr), E_FAIL);
  EXPECT_EQ(provider_->SetParam(nullptr), E_FAIL);
}

class GroupDataProviderTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    CKWObject<KWRecordingGroupMgr>::Create(&mgr_);
    // The manager gets the address of the map, not a copy, so items a test adds later are found
    // too. The service is registered before the provider is made.
    mgr_->ServeItemsFrom(&items_);
    client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), static_cast<IGroupCollectionMgr*>(mgr_));
    ASSERT_EQ(CreateDataProvider(kDataProviderGroup, &provider_), S_OK);
    KWCreateObject<LoadLog>(&logRef_);
  }
  // The provider goes first, then the service entry. The manager's link to the item map is cut
  // before the map is emptied, and the reference held by the plain pointer is given back by hand.
  void TearDown() override {
    provider_ = nullptr;
    logRef_ = nullptr;
    client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    mgr_->SetItemLookup(nullptr);
    mgr_->Release();
    items_.clear();
    KWClientFixture::TearDown();
  }
  // The group is an argument of the event and not a field of the page, so the provider can turn
  // away another group's page without looking into it.
  static void FireLoad(DWORD group, IKWData* page) {
    FireEvent<IGroupCollectionEvents>(u"OnLoadDataEvent(dwGroupID, eLoad, pData)",
                                      [&](IGroupCollectionEvents* l) { l->OnLoadDataEvent(group, 1, page); });
  }

  CKWObject<KWRecordingGroupMgr>* mgr_ = nullptr;
  std::map<DWORD, CKWComPtr<IKWData>> items_;
  CKWComPtr<IKWDataProvider> provider_;
  CKWComPtr<IKWDataLoadCallback> logRef_;
};

TEST_F(GroupDataProviderTest, TheGroupProviderLoadsItsGroupAndIgnoresTheFolder) {
  CKWComPtr<IKWData> param;
  Util::Data::CreateKWData(&param);
  param->SetDWord("dwGroupID", 42);
  // The group must be set before the first load, since the provider passes it along with every
  // request to the manager.
  ASSERT_EQ(provider_->SetParam(param), S_OK);
  items_[1] = Item(1, 100);
  items_[2] = Item(2, 200);
  CKWComPtr<IKWDataLoader> loader = provider_.As<IKWDataLoader>();
  ASSERT_EQ(loader->LoadLocal(7, 0, u"", logRef_), S_OK);
  ASSERT_EQ(mgr_->Named("LoadData").size(), 1u);
  // Folder 7 is absent from the request: only the group and the bits are recorded.
  EXPECT_EQ(mgr_->Named("LoadData")[0].values, (std::vector<DWORD>{42, kKeywordBit}));
  EXPECT_TRUE(client().HasLogLine("CKWGroupDataProvider::LoadLocal!FirstLoadAsync, dwGroupID=42"));
  // Another folder with the same bits and keyword is the same filter for a group.
  EXPECT_EQ(loader->LoadLocal(8, 0, u"", logRef_), S_OK);
  EXPECT_EQ(mgr_->Named("LoadData").size(), 1u);

  CKWComPtr<IKWData> page;
  Util::Data::CreateKWData(&page);
  CKWComPtr<IKWArray> lids;
  page->GetOrCreateArray("arrLids", &lids);
  lids->AddDWord(1);
  lids->AddDWord(2);
  page->SetDWord("dwBit", kKeywordBit);
  page->SetString("strKeyword", u"");
  // The bits and the keyword fit the filter, so the group number 41 is the only reason this page
  // is dropped.
  FireLoad(41, page);
  LoadLog* log = static_cast<LoadLog*>(logRef_.get());
  EXPECT_TRUE(log->calls.empty());
  FireLoad(42, page);
  ASSERT_EQ(log->calls.size(), 1u);
  // Group pages carry no folder: the stored one is written in for the consumer.
  EXPECT_EQ(log->calls[0].data->GetDWord("dwFolderID"), 7u);
  CKWComPtr<IKWArray> ids;
  EXPECT_EQ(provider_->FetchData(2, &ids), S_OK);
  // Item 2 has the later time, 200 against 100, and so comes first.
  EXPECT_EQ(Ids(ids), (std::vector<DWORD>{2, 1}));
  EXPECT_TRUE(client().HasLogLine("CKWGroupDataProvider::FetchData!remains = 0"));

  // Folder 99 was never loaded, yet the call is accepted, because a group's filter is compared by
  // bits and keyword alone. The recorded values are the group, the ascending mark, the page size
  // and the bits.
  ASSERT_EQ(loader->LoadSrv(99, 0, u"", logRef_, FALSE, 50), S_OK);
  ASSERT_EQ(mgr_->Named("SyncServerData").size(), 1u);
  EXPECT_EQ(mgr_->Named("SyncServerData")[0].values, (std::vector<DWORD>{42, 0, 50, kKeywordBit}));
  EXPECT_TRUE(client().HasLogLine("CKWGroupDataProvider::LoadSrv!dwGroupID=42, bAsc=0, dwSize=50"));
  // Group lists keep no drafts.
  EXPECT_EQ(loader->SetFilter(0, 0, u"", TRUE), S_OK);
}

}  // namespace
