#include "testing/RecordingTrovaryMgr.h"

#include <utility>

#include "client/basalt/KWCore.h"
#include "core/KWCollectDataCenter.h"
#include "core/KWStoreSingleton.h"

namespace {

class CKWRecordingTrovaryMgr : public ITrovaryMgr, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITrovaryMgr)
  KW_END_INTERFACE_MAP()

  explicit CKWRecordingTrovaryMgr(std::shared_ptr<RecordingTrovaryMgr::State> state)
      : state_(std::move(state)) {}

  // The call is recorded before the pointer check, so a null ppItem still shows up in the list. An
  // item set by the test wins over the store, and the lock is released before the data centre is
  // asked.
  HRESULT GetItem(DWORD dwLocalId, IKWData** ppItem) override {
    Record("GetItem", dwLocalId, 0);
    if (!ppItem) return E_POINTER;
    *ppItem = nullptr;
    bool readStore = true;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      auto it = state_->items.find(dwLocalId);
      if (it != state_->items.end()) return it->second.CopyTo(ppItem);
      readStore = state_->readStore;
    }
    // Never builds the store: a test without one sees unknown items.
    if (!readStore || !CKWStoreSingleton<CKWCollectDataCenter>::Exists()) return E_FAIL;
    return GetCollectDataCenter()->GetItemData(dwLocalId, ppItem);
  }

  HRESULT NotifyItemStatus(DWORD dwLocalId, DWORD dwKind) override {
    Record("NotifyItemStatus", dwLocalId, dwKind);
    return S_OK;
  }

 private:
  void Record(const char* op, DWORD lid, DWORD kind) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->calls.push_back({op, lid, kind});
  }

  std::shared_ptr<RecordingTrovaryMgr::State> state_;
};

}  // namespace

RecordingTrovaryMgr::RecordingTrovaryMgr() : state_(std::make_shared<State>()) {
  KWCreateObject<CKWRecordingTrovaryMgr>(&mgr_, state_);
  CKWComPtr<IKWCore> core;
  if (mgr_ && SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    registered_ = SUCCEEDED(core->RegisterService(KW_IID(ITrovaryMgr), mgr_));
}

RecordingTrovaryMgr::~RecordingTrovaryMgr() {
  CKWComPtr<IKWCore> core;
  if (registered_ && SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    core->UnregisterService(KW_IID(ITrovaryMgr));
  // Another holder may keep the manager object, and with it the State, alive past this point;
  // emptying the map here drops the test's items anyway.
  ForgetItems();
}

std::vector<RecordingTrovaryMgr::Call> RecordingTrovaryMgr::Calls() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->calls;
}

std::vector<RecordingTrovaryMgr::Call> RecordingTrovaryMgr::Named(const std::string& op) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<Call> out;
  for (const Call& c : state_->calls)
    if (c.op == op) out.push_back(c);
  return out;
}

size_t RecordingTrovaryMgr::Count(const std::string& op) const { return Named(op).size(); }

// Forgets the calls only; prepared items and the store switch stay as they are.
void RecordingTrovaryMgr::Clear() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->calls.clear();
}

void RecordingTrovaryMgr::SetItem(DWORD lid, IKWData* item) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->items[lid] = item;
}

void RecordingTrovaryMgr::ForgetItems() {
  std::map<DWORD, CKWComPtr<IKWData>> items;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The swap leaves the shared map empty under the lock, and the references are dropped when the
    // local map goes, after the lock is released.
    items.swap(state_->items);
  }
}

void RecordingTrovaryMgr::SetReadStore(bool read) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->readStore = read;
}
