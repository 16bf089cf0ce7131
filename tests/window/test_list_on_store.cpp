// The list opened on a real store file: the paging list logic in its chain, the personal data
// provider, and a manager double that starts the store's own loads, so pages come from SQLite
// through the store's load events.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/base/KWNamedEvents.h"
#include "core/store/KWCollectDataCenter.h"
#include "items/base/UiEventIds.h"
#include "testing/module/RecordingListLogic.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/window/ListLogicSupport.h"
#include "window/list/ListCtrlEvents.h"
#include "window/providers/KWDataProvider.h"

namespace {

class ListOnStoreTest : public ListLogicFixture {
 protected:
  void SetUp() override {
    ListLogicFixture::SetUp();
    CKWCollectDataCenter* store = GetCollectDataCenter();
    // Items 1..45 stored oldest first, item 1 the newest.
    for (DWORD id = kItems; id >= 1; --id) {
      CKWComPtr<IKWData> item = TextItem(id, 100000 - id);
      item->Remove(ItemKey::dwId);
      store->AddItemToDc(ItemType_Text, item, TRUE);
      stored_.push_back(item->GetDWord(ItemKey::dwId));
    }
    store->FlushDataCenter();
    client().RunLoopsUntilIdle();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetForwardLoads(true);
    ASSERT_EQ(KWCreateObject<CKWRecordingListLogic>(&outerRef_), S_OK);
    outer_ = static_cast<CKWRecordingListLogic*>(outerRef_.get());
    RecordingTrovaryMgr* mgr = mgr_.get();
    outer_->ReadItemsFrom(mgr->Mgr());
    outer_->SetLoadLocalNextHook([mgr] { return mgr->Mgr()->LoadMore(); });
    ASSERT_EQ(CreateDataProvider(kDataProviderPersonal, &provider_), S_OK);
    outerRef_->Attach(list_.As<IPWFrame>(), nullptr);
    outerRef_->SetDataProvider(provider_);
  }
  void TearDown() override {
    outerRef_ = nullptr;
    provider_ = nullptr;
    mgr_.reset();
    ListLogicFixture::TearDown();
  }
  // The stored ids, newest first.
  std::vector<DWORD> Newest(size_t n) const {
    std::vector<DWORD> ids(stored_.rbegin(), stored_.rend());
    ids.resize(n);
    return ids;
  }
  DWORD Queued() {
    DWORD total = 0;
    provider_->GetTotal(&total);
    return total;
  }
  void More() {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetBool("bDescEnd", false);
    list_->SetFooterState(kListFooterMore);
    outerRef_.As<IKWEventHandler>()->OnEvent(kUiMoreButtonClicked, 0, u"", data);
    client().RunLoopsUntilIdle();
  }

  static constexpr DWORD kItems = 45;
  std::vector<DWORD> stored_;  // oldest first
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  CKWComPtr<IKWListViewLogic> outerRef_;
  CKWRecordingListLogic* outer_ = nullptr;
  CKWComPtr<IKWDataProvider> provider_;
};

TEST_F(ListOnStoreTest, TheListShowsTheNewestTwentyAndReadsTheNextPageBeforeItIsNeeded) {
  ASSERT_EQ(outerRef_.As<IKWListDataLoader>()->LoadLocal(), S_OK);
  client().RunLoopsUntilIdle();
  EXPECT_EQ(RowOrder(Newest(kItems)), Newest(20));
  // The queue ran dry at once, so the next page was asked for and is waiting.
  EXPECT_EQ(outer_->loadLocalNextCalls, 1u);
  EXPECT_EQ(Queued(), 20u);
  More();
  EXPECT_EQ(RowOrder(Newest(kItems)), Newest(40));
  // The store has no page left: "more" asks the server for its older page of 50.
  const WindowEventLog::Event* loaded = windowLog_->Last(kUiLocalListLoaded);
  ASSERT_TRUE(loaded && loaded->data);
  EXPECT_TRUE(loaded->data->GetBool("bNoMore"));
  More();
  ASSERT_EQ(mgr_->Count("SyncServerData"), 1u);
  EXPECT_EQ(mgr_->Named("SyncServerData")[0].kind, 50u);
  EXPECT_EQ(Footer(), kListFooterLoading);
  // The server had nothing older: the rows still queued come up.
  CKWComPtr<IKWData> answer;
  Util::Data::CreateKWData(&answer);
  answer->SetDWord("dwFolderID", 0xFFFFFFFFu);
  answer->SetDWord("dwBit", 0x80000000u);
  answer->SetString("strKeyword", u"");
  answer->SetBool("bNoMore", true);
  FireTrovaryEvent(u"OnUpdateListEvent(eUpdate, pData)", [&](ITrovaryEvents* l) { l->OnUpdateListEvent(1, answer); });
  EXPECT_EQ(RowOrder(Newest(kItems)), Newest(kItems));
  EXPECT_EQ(Queued(), 0u);
  ASSERT_TRUE(windowLog_->Last(kUiServerListLoaded));
}

TEST_F(ListOnStoreTest, ApplyingTheFilterQueuesTheStoredDrafts) {
  CKWComPtr<IKWData> draft = TextItem(0, 10);
  draft->Remove(ItemKey::dwId);
  CKWComPtr<IKWData> drafts;
  draft->GetOrCreateData(ItemKey::Drafts, &drafts);
  drafts->SetString(ItemKey::strTitle, u"a draft");
  GetCollectDataCenter()->AddItemToDc(ItemType_Text, draft, TRUE);
  const DWORD draftId = draft->GetDWord(ItemKey::dwId);
  GetCollectDataCenter()->FlushDataCenter();
  client().RunLoopsUntilIdle();
  ASSERT_EQ(outerRef_.As<IKWListDataLoader>()->ApplyFilter(TRUE), S_OK);
  CKWComPtr<IKWArray> ids;
  provider_->FetchData(1, &ids);
  ASSERT_TRUE(ids);
  ASSERT_EQ(ids->GetCount(), 1u);
  EXPECT_EQ(ids->GetDWord(0), draftId);
}

}  // namespace
