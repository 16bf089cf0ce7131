/*
 * Provides a COM object for the group window interface that logs the operations called on it and
 * returns scripted answers, together with a class factory that hands out that one object. The
 * constructor makes the object, wraps it in the factory and registers the factory with the
 * platform core; the destructor takes the registration back before it lets go of both. The
 * recorder and the object work on one shared State, so an answer changed through Set applies from
 * the next call on.
 */
#include "testing/module/RecordingGroupWndLogic.h"

#include "client/basalt/KWCore.h"

namespace {

class CKWRecordingGroupWnd : public IKWGroupMainWndLogic, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupMainWndLogic)
  KW_END_INTERFACE_MAP()

  explicit CKWRecordingGroupWnd(std::shared_ptr<RecordingGroupWndLogic::State> owner) : owner_(std::move(owner)) {}

  // Answers without recording, so this query does not appear among the calls.
  HRESULT GetGroupId(DWORD* pdwGroupId) override {
    if (pdwGroupId) *pdwGroupId = owner_->answers.groupId;
    return S_OK;
  }
  HRESULT SwitchGroup(IKWData* pParam, BOOL* pbRemember) override {
    // A null pParam is logged as group 0, like a tree that carries group 0. The stored data
    // pointer tells them apart, since it is null only in the first case.
    owner_->Record("SwitchGroup", {pParam ? pParam->GetDWord("dwGroupID", 0) : 0}, pParam);
    if (pbRemember) *pbRemember = owner_->answers.rememberOpen;
    return S_OK;
  }
  HRESULT ConfirmDelete() override {
    owner_->Record("ConfirmDelete", {});
    return owner_->answers.confirmDelete;
  }
  HRESULT GetTipPosition(int* pX, int* pY) override {
    owner_->Record("GetTipPosition", {});
    // A scripted failure is returned before either coordinate is written, so the caller's values
    // stay as they were. The call itself is already logged.
    if (FAILED(owner_->answers.tipPosition)) return owner_->answers.tipPosition;
    if (pX) *pX = owner_->answers.tipX;
    if (pY) *pY = owner_->answers.tipY;
    return S_OK;
  }
  HRESULT SetHasOtherTypes(DWORD v) override { return Rec("SetHasOtherTypes", {v}); }
  HRESULT ShowWelcome(DWORD v) override { return Rec("ShowWelcome", {v}); }
  HRESULT OnGroupNotice(DWORD a, DWORD b, IKWData* item) override { return Rec("OnGroupNotice", {a, b}, item); }
  HRESULT RemoveItem(DWORD lid) override { return Rec("RemoveItem", {lid}); }
  HRESULT OnListNotice(DWORD v) override { return Rec("OnListNotice", {v}); }
  HRESULT OnGroupValue(DWORD v) override { return Rec("OnGroupValue", {v}); }
  HRESULT OnOtherGroupNotice(DWORD v) override { return Rec("OnOtherGroupNotice", {v}); }
  HRESULT OnValueNotice(DWORD v) override { return Rec("OnValueNotice", {v}); }
  HRESULT OnCategoryNotice(DWORD v) override { return Rec("OnCategoryNotice", {v}); }
  HRESULT AddItem(DWORD lid, IKWData* item, DWORD param) override { return Rec("AddItem", {lid, param}, item); }
  HRESULT RefreshItem(const DWORD* pdwKind, DWORD lid, IKWData* item) override {
    // A null kind pointer is logged as 0xFFFFFFFF to keep it distinct from kind 0: with lid 7 the
    // values are {0xFFFFFFFF, 7} for null and {0, 7} for a pointer to 0.
    return Rec("RefreshItem", {pdwKind ? *pdwKind : 0xFFFFFFFFu, lid}, item);
  }

 private:
  HRESULT Rec(const char* op, std::vector<DWORD> values, IKWData* data = nullptr) {
    owner_->Record(op, std::move(values), data);
    return S_OK;
  }
  std::shared_ptr<RecordingGroupWndLogic::State> owner_;
};

class CKWOneObjectFactory : public IClassFactory, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IClassFactory)
  KW_END_INTERFACE_MAP()

  explicit CKWOneObjectFactory(IUnknown* object) : object_(object) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Aggregation is refused, with *ppv already set to null.
    if (outer) return E_NOINTERFACE;
    // Creation is only a QueryInterface on the held object, so whatever it has recorded carries
    // over from one creation to the next.
    return object_->QueryInterface(riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  CKWComPtr<IUnknown> object_;
};

}  // namespace

RecordingGroupWndLogic::RecordingGroupWndLogic() : state_(std::make_shared<State>()) {
  KWCreateObject<CKWRecordingGroupWnd>(&logic_, state_);
  if (logic_) KWCreateObject<CKWOneObjectFactory>(&factory_, static_cast<IUnknown*>(logic_.get()));
  CKWComPtr<IKWCore> core;
  // If a step fails, registered_ stays false and the destructor leaves the core's registration
  // alone.
  if (factory_ && SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    registered_ = SUCCEEDED(core->RegisterClassFactory(KW_IID(IKWGroupMainWndLogic), factory_));
}

RecordingGroupWndLogic::~RecordingGroupWndLogic() {
  CKWComPtr<IKWCore> core;
  if (registered_ && SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    core->UnregisterClassFactory(KW_IID(IKWGroupMainWndLogic));
  // The factory goes first because it holds its own reference to the logic object.
  factory_.Release();
  logic_.Release();
  // The trees recorded go now, before a fixture counts what is left.
  state_->calls.clear();
}

std::vector<RecordingGroupWndLogic::Call> RecordingGroupWndLogic::Named(const std::string& op) const {
  std::vector<Call> out;
  for (const Call& c : state_->calls)
    if (c.op == op) out.push_back(c);
  return out;
}

std::vector<std::string> RecordingGroupWndLogic::Ops() const {
  std::vector<std::string> out;
  for (const Call& c : state_->calls) out.push_back(c.op);
  return out;
}

void RecordingGroupWndLogic::State::Record(const char* op, std::vector<DWORD> values, IKWData* data) {
  // The tree is kept by pointer, not copied, so changes the caller makes to it later show up in
  // the record.
  calls.push_back({op, std::move(values), CKWComPtr<IKWData>(data)});
}
