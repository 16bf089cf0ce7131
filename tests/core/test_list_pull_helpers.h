// What the list-pull tests share: a logic object that counts its completions, and a fixture with
// the loopback server's collection, the local store, a collection manager that stores what it
// is handed from the server (as the type logics do), and the recorded events.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "core/ItemRecord.h"
#include "core/KWCollectDataCenter.h"
#include "core/ServerRecordMap.h"
#include "testing/RecordingListeners.h"
#include "testing/RecordingTrovaryMgr.h"
#include "testing/server/KWServerItems.h"
#include "tests/core/test_logic_base_helpers.h"

namespace pulltest {

inline constexpr DWORD kAll = TROVARY::FOLDERID_ALL;
inline constexpr UINT64 kNoTime = ~UINT64(0);

class CPullLogic : public CKWCollectLogicBase {
 public:
  // One count of its own, as the default logic object takes: its tasks never delete it.
  CPullLogic() { AddTaskRef(); }

  size_t completions = 0;

  void OnDownloadComplete(CKWHttpDownload* download, DWORD code) override {
    CKWCollectLogicBase::OnDownloadComplete(download, code);
    ++completions;
  }
  BOOL OnCollectionCmdReply(DWORD, PendingRequest*, IKWData*, int32_t, IKWBuffer*, IKWData*) override {
    return FALSE;
  }

  using CKWCollectLogicBase::AscPull;
  using CKWCollectLogicBase::DescPull;
  using CKWCollectLogicBase::ItemsByCids;
};

// The list requests as the server decoded them.
struct ListRequest {
  uint32_t syncPolicy = 0;
  uint32_t orderType = 0;
  uint64_t startTime = 0;
  uint32_t pageSize = 0;
};

class ListPullTest : public logictest::LogicBaseTest {
 protected:
  void SetUp() override {
    LogicBaseTest::SetUp();
    // Aliases live as long as the process: this test's store mounts its own folders.
    FS::RemoveAllFileSystems();
    store_ = GetCollectDataCenter();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetAddFromServerHook([this](DWORD type, IKWData* record, DWORD) { return StoreFromServer(type, record); });
    events_ = std::make_unique<KWRecordingListeners>();
    items_.ServeOn(protocol_);
    logic_ = std::make_unique<CPullLogic>();
  }
  void TearDown() override {
    logic_.reset();
    events_.reset();
    mgr_.reset();
    LogicBaseTest::TearDown();
    FS::RemoveAllFileSystems();
  }

  // What the text logic does with a record from the server, as far as the pull can see it: a new
  // synchronised item whose title and summary are the record's brief.
  HRESULT StoreFromServer(DWORD type, IKWData* record) {
    CKWComPtr<IKWData> item;
    if (FAILED(CommInfoToItemData(type, record, &item)) || !item) return E_FAIL;
    CKWComPtr<IKWData> summary;
    CKWComPtr<IKWData> text;
    if (SUCCEEDED(record->GetData("summary", &summary)) && summary &&
        SUCCEEDED(summary->GetData("text_summary", &text)) && text) {
      const CKWStringW brief = text->GetString("brief");
      CKWComPtr<IKWData> itemSummary;
      item->GetOrCreateData(ItemKey::Summary, &itemSummary);
      itemSummary->SetString(ItemKey::strAbstract, brief.c_str());
      item->SetString(ItemKey::strTitle, brief.c_str());
    }
    return store_->AddItemToDc(type, item, FALSE);
  }

  // A stored item that came from the server once.
  DWORD StoreItem(const char16_t* cid, UINT64 serverTime, bool withDrafts = false) {
    CKWComPtr<IKWData> r;
    Util::Data::CreateKWData(&r);
    r->SetDWord(ItemKey::dwItemType, ItemType_Text);
    r->SetString(ItemKey::uuidId, cid);
    r->SetTime64(ItemKey::u64ServerTime, serverTime);
    r->SetTime64(ItemKey::u64LocalTime, serverTime);
    r->SetString(ItemKey::strTitle, u"stored");
    if (withDrafts) {
      CKWComPtr<IKWData> drafts;
      CKWComPtr<IKWData> original;
      r->GetOrCreateData(ItemKey::Drafts, &drafts);
      drafts->SetString(ItemKey::strText, u"my edit");
      drafts->GetOrCreateData(ItemKey::originalUIAndTransData, &original);
      original->SetString(ItemKey::uuidId, cid);
      original->SetTime64(ItemKey::u64ServerTime, serverTime);
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Text, r, FALSE));
    return r->GetDWord(ItemKey::dwId);
  }

  // Server ids of the stored items and how many items carry each.
  std::map<std::u16string, int> StoredCids() {
    std::map<std::u16string, int> out;
    CKWComPtr<IKWArray> all;
    EXPECT_EQ(S_OK, store_->GetAllItems(&all));
    for (size_t i = 0; all && i < all->GetCount(); ++i) {
      CKWComPtr<IKWData> item;
      if (SUCCEEDED(all->GetData(i, &item)) && item) ++out[item->GetString(ItemKey::uuidId).str()];
    }
    return out;
  }

  CKWComPtr<IKWData> Item(DWORD lid) {
    CKWComPtr<IKWData> item;
    store_->GetItemData(lid, &item);
    return item;
  }

  std::vector<ListRequest> ListRequests() const {
    std::vector<ListRequest> out;
    for (const KWDecodedCommand& c : protocol_.Commands()) {
      if (c.Cmd() != TrovaryCmd::GetCollectionList) continue;
      const nimbra::GetCollectionListMsgReq_body& b = c.body.reqmsg_body().getcollectionlistmsgreq_body();
      out.push_back({b.sync_policy(), b.order_type(), b.start_time(), b.page_size()});
    }
    return out;
  }

  std::vector<KWRecordedEvent> ListEvents() const { return events_->Named("OnUpdateListEvent"); }
  bool WaitForListEvents(size_t count) {
    return loop_->PumpUntil([&] { return ListEvents().size() >= count; });
  }

  // The usage reports of the pull sent so far, by id.
  size_t PullReports(const char16_t* id) const {
    size_t n = 0;
    for (const KWRecordedEvent& e : events_->Named("OnReport"))
      if (e.Text(0) == id) ++n;
    return n;
  }

  std::pair<UINT64, UINT64> StartTimes() {
    UINT64 asc = 0;
    UINT64 desc = 0;
    EXPECT_EQ(S_OK, store_->GetStartTimes(&asc, &desc));
    return {asc, desc};
  }

  CKWCollectDataCenter* store_ = nullptr;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> events_;
  KWServerItems items_;
  std::unique_ptr<CPullLogic> logic_;
};

inline std::vector<DWORD> Lids(IKWData* eventData) {
  std::vector<DWORD> out;
  CKWComPtr<IKWArray> lids;
  if (eventData && SUCCEEDED(eventData->GetArray("arrLids", &lids)) && lids)
    for (size_t i = 0; i < lids->GetCount(); ++i) out.push_back(lids->GetDWord(i));
  return out;
}

}  // namespace pulltest
