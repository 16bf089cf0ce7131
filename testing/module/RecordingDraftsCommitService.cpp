/*
 * Puts a recording service into the platform core for as long as the wrapper object lives. Wrapper
 * and service object share one State: the service appends calls to it, and the test reads them
 * through the wrapper. GetNewDraftLocalID is answered from that state and leaves no entry. A
 * recorded commit triggers no answer by itself; the test raises one with RaiseCommitComplete.
 */
#include "testing/module/RecordingDraftsCommitService.h"

#include <utility>

#include "client/basalt/KWCore.h"
#include "core/base/KWNamedEvents.h"
#include "core/records/ItemRecord.h"

namespace {

class CKWRecordingDraftsCommitService : public IKWDraftsCommitService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDraftsCommitService)
  KW_END_INTERFACE_MAP()

  explicit CKWRecordingDraftsCommitService(std::shared_ptr<RecordingDraftsCommitService::State> state)
      : state_(std::move(state)) {}

  // Record has a single DWORD slot, so the window handle ends up in the call's lid, as do the
  // flags of the two sync calls.
  HRESULT SetMainWnd(DWORD hwnd) override { return Record("SetMainWnd", hwnd, nullptr); }
  HRESULT SyncAllDataNow(DWORD bLoadFromDb) override { return Record("SyncAllDataNow", bLoadFromDb, nullptr); }
  HRESULT CommitDraftsNow(DWORD lid, IKWData* record) override { return Record("CommitDraftsNow", lid, record); }
  HRESULT CommitDrafts(DWORD lid, IKWData* record) override { return Record("CommitDrafts", lid, record); }
  HRESULT SaveDrafts(DWORD lid, IKWData* record) override { return Record("SaveDrafts", lid, record); }
  HRESULT DeleteNoDataItem(DWORD lid) override { return Record("DeleteNoDataItem", lid, nullptr); }
  HRESULT GetNewDraftLocalID(DWORD* lid) override {
    if (lid) *lid = state_->newDraftId;
    return S_OK;
  }
  HRESULT SyncAllDataNowOverCapacity(DWORD bFetchByOpenWnd) override {
    return Record("SyncAllDataNowOverCapacity", bFetchByOpenWnd, nullptr);
  }

 private:
  HRESULT Record(const char* op, DWORD lid, IKWData* record) {
    RecordingDraftsCommitService::Call call;
    call.op = op;
    call.lid = lid;
    // The clone keeps the record as it was at the call, even if the caller goes on changing its
    // own object.
    if (record) record->Clone(&call.record);
    state_->calls.push_back(std::move(call));
    return S_OK;
  }

  std::shared_ptr<RecordingDraftsCommitService::State> state_;
};

}  // namespace

std::vector<DWORD> RecordingDraftsCommitService::Call::Flags() const {
  // A call without a record gives an empty list. A record with bIsZip set, bNeedHandHTML clear and
  // dwCommitFrm 2 gives {1, 0, 2}.
  if (!record) return {};
  return {record->GetBool(ItemKey::bIsZip) ? 1u : 0u, record->GetBool(ItemKey::bNeedHandHTML) ? 1u : 0u,
          record->GetDWord(ItemKey::dwCommitFrm, 0xFFFFFFFF)};
}

RecordingDraftsCommitService::RecordingDraftsCommitService() : state_(std::make_shared<State>()) {
  KWCreateObject<CKWRecordingDraftsCommitService>(&service_, state_);
  CKWComPtr<IKWCore> core;
  if (service_ && SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    registered_ = SUCCEEDED(core->RegisterService(KW_IID(IKWDraftsCommitService), service_));
}

RecordingDraftsCommitService::~RecordingDraftsCommitService() {
  CKWComPtr<IKWCore> core;
  // Unregisters only if the constructor's registration succeeded, so a service this object did not
  // put there is left alone.
  if (registered_ && SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    core->UnregisterService(KW_IID(IKWDraftsCommitService));
  // Code that still holds the service keeps the state alive too, so the record copies are let go
  // here and not with the last holder.
  state_->calls.clear();
}

std::vector<RecordingDraftsCommitService::Call> RecordingDraftsCommitService::Named(const std::string& op) const {
  std::vector<Call> out;
  for (const Call& c : state_->calls)
    if (c.op == op) out.push_back(c);
  return out;
}

std::vector<std::string> RecordingDraftsCommitService::Ops() const {
  std::vector<std::string> out;
  for (const Call& c : state_->calls) out.push_back(c.op);
  return out;
}

void RecordingDraftsCommitService::RaiseCommitComplete(DWORD lid, IKWData* draft, const char16_t* cid) {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetDWord(ItemKey::dwId, lid);
  data->SetString(ItemKey::uuidId, cid);
  // Without a draft the Drafts key stays unset, so a listener can tell that case apart.
  if (draft) data->SetData(ItemKey::Drafts, draft);
  FireEvent<IKWDraftsCommitEvents>(u"OnCommitDraftsComplete(dwLocalID, pDataCB)",
                                   [&](IKWDraftsCommitEvents* l) { l->OnCommitDraftsComplete(lid, data); });
}
