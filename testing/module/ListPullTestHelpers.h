// What the list-pull tests share: a logic object that counts its completions, and a fixture with
// the loopback server's collection, the local store, a collection manager that stores what it
// is handed from the server (as the type logics do), and the recorded events.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/protocol/ServerRecordMap.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "testing/server/KWServerItems.h"
#include "testing/module/CountingLogicHelpers.h"

namespace pulltest {

inline constexpr DWORD kAll = TROVARY::FOLDERID_ALL;
inline constexpr UINT64 kNoTime = ~UINT64(0);

// The list requests as the server decoded them.
struct ListRequest {
  uint32_t syncPolicy = 0;
  uint32_t orderType = 0;
  uint64_t startTime = 0;
  uint32_t pageSize = 0;
};

class ListPullTest : public logictest::CountingLogicTest {
 protected:
  void SetUp() override {
    CountingLogicTest::SetUp();
    mgr_->SetAddFromServerHook([this](DWORD type, IKWData* record, DWORD) { return StoreFromServer(type, record); });
    items_.ServeOn(protocol_);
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
    CKWComPtr<IKWData> r = ServerTextItem(cid, serverTime, withDrafts);
    r->SetString(ItemKey::strTitle, u"stored");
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

  // Drops the store as the client does at shutdown and builds it again from its file.
  void RestartStore() {
    client().RunLoopsUntilIdle();
    Util::Misc::RunDeadQueue();
    client().RunLoopsUntilIdle();
    store_ = GetCollectDataCenter();
  }

  std::pair<UINT64, UINT64> StartTimes() {
    UINT64 asc = 0;
    UINT64 desc = 0;
    EXPECT_EQ(S_OK, store_->GetStartTimes(&asc, &desc));
    return {asc, desc};
  }

  KWServerItems items_;
};

inline std::vector<DWORD> Lids(IKWData* eventData) {
  std::vector<DWORD> out;
  CKWComPtr<IKWArray> lids;
  if (eventData && SUCCEEDED(eventData->GetArray("arrLids", &lids)) && lids)
    for (size_t i = 0; i < lids->GetCount(); ++i) out.push_back(lids->GetDWord(i));
  return out;
}

}  // namespace pulltest
