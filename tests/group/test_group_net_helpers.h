// What the group network tests share: a group network object that counts its completions, a
// result callback that records its calls and its end, and a fixture with the loopback server,
// the group store, the recording group manager (which stores what a list hands it, as the type
// logics do) and the recorded group events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "group/net/GroupCollectionNet.h"
#include "group/records/GroupItemRecords.h"
#include "testing/module/LogicBaseTestHelpers.h"
#include "testing/server/KWServerItems.h"
#include "tests/group/test_group_helpers.h"

namespace groupnettest {

inline constexpr DWORD kGroup = 0x80000007;  // the top bit set: the code travels unchanged

// Holds the count a group logic class takes for itself, so that posted tasks never end it.
class CTestGroupNet : public CGroupCollectionNet {
 public:
  CTestGroupNet() { AddRef(); }
  size_t completions = 0;
  void OnDownloadComplete(CKWHttpDownload* request, DWORD code) override {
    CGroupCollectionNet::OnDownloadComplete(request, code);
    ++completions;
  }
  BOOL OnCollectionCmdReply(DWORD, PendingRequest*, IKWData*, int32_t, IKWBuffer*, IKWData*) override {
    return FALSE;
  }
};

struct CallbackCall {
  int result = 0;
  int kind = 0;
  CKWComPtr<IKWData> data;
};

// Records every call; `ended` tells when the job holding it let it go.
class CRecordingCallback : public IKWLogicCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWLogicCallback)
  KW_END_INTERFACE_MAP()

  struct Log {
    std::vector<CallbackCall> calls;
    int ended = 0;
  };
  explicit CRecordingCallback(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  ~CRecordingCallback() override { ++log_->ended; }
  HRESULT Invoke(int nResult, int nKind, IKWData* pData) override {
    log_->calls.push_back({nResult, nKind, CKWComPtr<IKWData>(pData)});
    return S_OK;
  }

 private:
  std::shared_ptr<Log> log_;
};

class GroupNetTest : public logictest::LogicBaseTest {
 protected:
  void SetUp() override {
    LogicBaseTest::SetUp();
    FS::RemoveAllFileSystems();
    doubles_ = std::make_unique<grouptest::GroupDoubles>(client());
    store_ = GetGroupDataCenter();
    Mgr().SetAddFromServer([this](DWORD group, DWORD type, IKWData* record) { StoreFromServer(group, type, record); });
    net_ = std::make_unique<CTestGroupNet>();
  }
  void TearDown() override {
    net_.reset();
    doubles_.reset();
    LogicBaseTest::TearDown();
    FS::RemoveAllFileSystems();
  }

  // What a group type logic does with a record from the server, as far as the network sees it.
  void StoreFromServer(DWORD group, DWORD type, IKWData* record) {
    CKWComPtr<IKWData> item;
    if (FAILED(GroupCommInfoToItemData(group, type, record, &item)) || !item) return;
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
    store_->AddItemToDc(type, item);
  }
  // A stored group item with a server id (or none) and a server time; with drafts it carries an
  // unsent edit of that server copy.
  DWORD StoreItem(const char16_t* cid, UINT64 serverTime, bool withDrafts = false, DWORD group = kGroup) {
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(group, 1, serverTime);
    item->SetString(ItemKey::uuidId, cid);
    if (withDrafts) {
      CKWComPtr<IKWData> drafts;
      CKWComPtr<IKWData> original;
      item->GetOrCreateData(ItemKey::Drafts, &drafts);
      drafts->SetString(ItemKey::strText, u"my edit");
      drafts->GetOrCreateData(ItemKey::originalUIAndTransData, &original);
      original->SetString(ItemKey::uuidId, cid);
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(1, item));
    return item->GetDWord(ItemKey::dwId);
  }
  CKWComPtr<IKWData> Item(DWORD lid) {
    CKWComPtr<IKWData> item;
    store_->GetItemData(lid, &item);
    return item;
  }
  DWORD LidOf(const char16_t* cid) {
    DWORD lid = 0;
    store_->GetLidByCid(cid, &lid);
    return lid;
  }

  // A callback whose calls and end `log` records.
  CKWComPtr<IKWLogicCallback> NewCallback(std::shared_ptr<CRecordingCallback::Log>& log) {
    log = std::make_shared<CRecordingCallback::Log>();
    CKWObject<CRecordingCallback>* callback = nullptr;
    CKWObject<CRecordingCallback>::Create(&callback, log);
    CKWComPtr<IKWLogicCallback> out(callback);
    callback->Release();
    return out;
  }

  bool PumpUntilCompleted(size_t completions) {
    return loop_->PumpUntil([&] { return net_->completions >= completions; });
  }
  bool PumpUntil(const std::function<bool()>& done) { return loop_->PumpUntil(done); }
  std::vector<KWDecodedCommand> CommandsOf(uint32_t cmd) {
    std::vector<KWDecodedCommand> out;
    for (const KWDecodedCommand& c : protocol_.Commands())
      if (c.Cmd() == cmd) out.push_back(c);
    return out;
  }

  grouptest::RecordingGroupEvents& Events() { return doubles_->Events(); }
  KWRecordingGroupMgr& Mgr() { return doubles_->Mgr(); }

  std::unique_ptr<grouptest::GroupDoubles> doubles_;
  CGroupDataCenter* store_ = nullptr;
  std::unique_ptr<CTestGroupNet> net_;
  KWServerItems items_;
};

}  // namespace groupnettest
