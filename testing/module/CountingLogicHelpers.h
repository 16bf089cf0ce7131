// What the tests of the core's requests against a fresh store share: a logic object over the logic
// base that only counts its completed requests, and a fixture with it, the store, a recording
// collection manager and the recorded events, on the logic-base fixture.
#pragma once

#include <memory>

#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "testing/module/LogicBaseTestHelpers.h"

namespace logictest {

// A logic object over the logic base that leaves every reply to the core's table and counts its
// completed requests. It holds a task count of its own, as the default logic object does, so its
// weak-bound tasks never delete it.
class CCountingLogic : public CKWCollectLogicBase {
 public:
  CCountingLogic() { AddTaskRef(); }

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

class CountingLogicTest : public LogicBaseTest {
 protected:
  void SetUp() override {
    LogicBaseTest::SetUp();
    // Aliases live as long as the process: this test's store mounts its own folders.
    FS::RemoveAllFileSystems();
    store_ = GetCollectDataCenter();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    events_ = std::make_unique<KWRecordingListeners>();
    logic_ = std::make_unique<CCountingLogic>();
  }
  void TearDown() override {
    logic_.reset();
    events_.reset();
    mgr_.reset();
    LogicBaseTest::TearDown();
    FS::RemoveAllFileSystems();
  }

  CKWComPtr<IKWData> Item(DWORD lid) {
    CKWComPtr<IKWData> item;
    store_->GetItemData(lid, &item);
    return item;
  }
  // A text item from the server as the store keeps it: its server id, server and local time; with
  // drafts it carries an unsent edit of that server copy.
  static CKWComPtr<IKWData> ServerTextItem(const char16_t* cid, UINT64 serverTime, bool withDrafts) {
    CKWComPtr<IKWData> r;
    Util::Data::CreateKWData(&r);
    r->SetDWord(ItemKey::dwItemType, ItemType_Text);
    r->SetString(ItemKey::uuidId, cid);
    r->SetTime64(ItemKey::u64ServerTime, serverTime);
    r->SetTime64(ItemKey::u64LocalTime, serverTime);
    if (withDrafts) {
      CKWComPtr<IKWData> drafts;
      CKWComPtr<IKWData> original;
      r->GetOrCreateData(ItemKey::Drafts, &drafts);
      drafts->SetString(ItemKey::strText, u"my edit");
      drafts->GetOrCreateData(ItemKey::originalUIAndTransData, &original);
      original->SetString(ItemKey::uuidId, cid);
      original->SetTime64(ItemKey::u64ServerTime, serverTime);
    }
    return r;
  }
  // The usage reports sent so far with this id.
  size_t Reports(const char16_t* id) const {
    size_t n = 0;
    for (const KWRecordedEvent& e : events_->Named("OnReport"))
      if (e.Text(0) == id) ++n;
    return n;
  }

  CKWCollectDataCenter* store_ = nullptr;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> events_;
  std::unique_ptr<CCountingLogic> logic_;
};

}  // namespace logictest
