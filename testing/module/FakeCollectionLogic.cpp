/*
 * Stands in for a real type logic in tests by writing down each collection or file call and giving
 * back an answer the test chose. The test holds the outer object, while the core is given an inner
 * reference-counted one; both share one State through a shared pointer, so calls and settings meet
 * there under its mutex. An inner method passes its arguments to Record, which appends a Call and
 * looks up the result by operation name. Construction builds the logic, then its provider, then
 * registers; destruction unregisters, drops the provider and releases the logic, in that order.
 */
#include "testing/module/FakeCollectionLogic.h"

#include <initializer_list>
#include <mutex>
#include <utility>

#include "client/basalt/KWCore.h"
#include "public/ITrovaryLogicProvider.h"

// Shared by the test's object and the inner logic, so it lives until the later of the two is gone.
// The mutex is not recursive: code holding it must not call Record or a public accessor.
struct FakeCollectionLogic::State {
  mutable std::mutex mutex;
  std::vector<Call> calls;
  // Keyed by operation name; an operation without an entry answers S_OK.
  std::map<std::string, HRESULT> results;
  AddFromServerHook addFromServer;
  DWORD downloadState = 0;
  DWORD downloadPercent = 0;
  DWORD downloadSpeed = 0;
  DWORD cookie = 1;
};

namespace {

using State = FakeCollectionLogic::State;
using Call = FakeCollectionLogic::Call;

class CKWFakeLogic;

// The provider the extension hands out: the type code and the logic, without a reference.
class CKWFakeProvider : public ITrovaryLogicProvider, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITrovaryLogicProvider)
  KW_END_INTERFACE_MAP()

  CKWFakeProvider(DWORD type, IKWCollectionLogic* logic) : type_(type), logic_(logic) {}

  HRESULT Invoke(DWORD* pdwType, IKWCollectionLogic** ppLogic) override {
    if (pdwType) *pdwType = type_;
    // No reference is added, so the receiver must not release this pointer or use it after the
    // logic is gone.
    if (ppLogic) *ppLogic = logic_;
    return S_OK;
  }

 private:
  DWORD type_;
  IKWCollectionLogic* logic_;  // the logic owns the provider
};

// Two interface bases mean two IUnknown subobjects at different addresses, which is why casts to
// IUnknown here name the base they go through.
class CKWFakeLogic : public IKWLogic4File, public IKWExtension, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWExtension)
    KW_INTERFACE_ENTRY(IKWCollectionLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    if (options_.fileInterface) {
      // The entry depends on the options of this object, so without fileInterface a query for the
      // file interface fails even though the class implements it.
      KW_INTERFACE_ENTRY(IKWLogic4File)
    }
  KW_END_INTERFACE_MAP()

  CKWFakeLogic(DWORD type, FakeCollectionLogic::Options options, std::shared_ptr<State> state)
      : type_(type), options_(options), state_(std::move(state)) {}

  // Made after construction: the provider points back at this object's logic interface.
  void MakeProvider() {
    KWCreateObject<CKWFakeProvider>(&provider_, type_,
                                    options_.nullLogic ? nullptr : static_cast<IKWCollectionLogic*>(this));
  }
  // Gives up this object's own reference; from then on GetExtension answers E_NOTIMPL.
  void DropProvider() { provider_.Release(); }

  // ---- IKWExtension ----
  HRESULT GetExtension(REFIID riid, DWORD, DWORD, void** out) override {
    if (!out) return E_POINTER;
    // A foreign interface id, a test-ordered refusal and a missing provider look the same to the
    // caller: E_NOTIMPL.
    if (riid != KW_IID(ITrovaryLogicProvider) || options_.refuseProvider || !provider_) return E_NOTIMPL;
    return provider_.CopyTo(reinterpret_cast<ITrovaryLogicProvider**>(out));
  }

  // ---- IKWLogic ----
  HRESULT AttachOuter(IUnknown*) override { return S_OK; }
  HRESULT GetOuter(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = static_cast<IKWCollectionLogic*>(this);
    // The caller owns this reference and must release it, unlike the pointer the provider hands
    // out.
    static_cast<IKWCollectionLogic*>(this)->AddRef();
    return S_OK;
  }

  // ---- IKWCollectionLogic ----
  HRESULT PullList(DWORD bAsc, DWORD dwWantedCount, DWORD dwFolderId, DWORD dwBit, CKWStringW strKeyword) override {
    // Numbers fill a to d in the order listed: PullList(1, 20, 0, 4, u"x") is recorded as a=1,
    // b=20, c=0, d=4, text "x".
    return Record("PullList", {bAsc, dwWantedCount, dwFolderId, dwBit}, strKeyword);
  }
  HRESULT OnUITaskComplete(IKWData* pTaskData, IKWCallback* pCallback) override {
    return Record("OnUITaskComplete", {}, u"", pTaskData, pCallback);
  }
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) override {
    return Record("CollectFromClient", {}, u"", pClientData, pCallback);
  }
  HRESULT OnDraftsHandled(IKWData* pDraftsData, IKWCallback* pCallback) override {
    return Record("OnDraftsHandled", {}, u"", pDraftsData, pCallback);
  }
  HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) override {
    // Recorded before the hook runs, so the hook already finds this call in Calls().
    const HRESULT hr = Record("AddFromServer", {dwParam}, u"", pServerRecord);
    FakeCollectionLogic::AddFromServerHook hook;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      // Copied under the lock but run after it is released, so a hook may call the fake's own
      // accessors without deadlocking. Once a hook is set, its answer replaces the one from
      // SetResult.
      hook = state_->addFromServer;
    }
    return hook ? hook(pServerRecord, dwParam) : hr;
  }
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) override {
    return Record("UpdateFromServer", {dwLocalId}, u"", pServerRecord);
  }
  HRESULT DeleteItem(DWORD dwLocalId) override { return Record("DeleteItem", {dwLocalId}); }
  HRESULT DeleteItems(IKWArray* pLocalIds) override { return Record("DeleteItems", {}, u"", pLocalIds); }
  // The output is left untouched even when the answer is S_OK, so a caller must set its pointer to
  // null beforehand. The other methods that ignore an output argument behave alike.
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override {
    (void)ppItem;
    return Record("FillSourceInfo", {dwItemType}, u"", pChatData);
  }
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override {
    (void)ppItem;
    return Record("HandData", {}, u"", pChatData);
  }
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) override {
    (void)ppItem;
    return Record("DecodeServerHead", {}, u"", pServerRecord);
  }
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override {
    (void)ppOut;
    (void)pStoredItem;
    return Record("DecodeServerContent", {}, u"", pContent);
  }
  HRESULT ReUpload(DWORD dwLocalId) override { return Record("ReUpload", {dwLocalId}); }
  HRESULT DownloadItemPictures(DWORD dwLocalId) override { return Record("DownloadItemPictures", {dwLocalId}); }
  HRESULT FetchSummary(CKWStringW strCid) override { return Record("FetchSummary", {}, strCid); }
  HRESULT FetchDetail(DWORD dwLocalId) override { return Record("FetchDetail", {dwLocalId}); }
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override {
    return Record("DownloadPreviewPictures", {dwLocalId});
  }
  HRESULT DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) override {
    return Record("DownloadPictures", {dwLocalId, dwDownloadSize});
  }
  HRESULT CollectToDownFiles(IKWData* pItem, IKWArray* pToDownFiles) override {
    (void)pToDownFiles;
    return Record("CollectToDownFiles", {}, u"", pItem);
  }
  HRESULT AddGuideItem() override { return Record("AddGuideItem", {}); }
  HRESULT FetchUserInfo(IKWLogicCallback* pCallback, IKWData* pCustomData) override {
    return Record("FetchUserInfo", {}, u"", pCustomData, pCallback);
  }
  HRESULT FetchFolders() override { return Record("FetchFolders", {}); }
  HRESULT AddFolder(CKWStringW strName) override { return Record("AddFolder", {}, strName); }
  HRESULT ModifyFolder(DWORD dwFolderId, CKWStringW strName) override {
    return Record("ModifyFolder", {dwFolderId}, strName);
  }
  HRESULT DelFolder(IKWArray* pFolderIds) override { return Record("DelFolder", {}, u"", pFolderIds); }
  HRESULT MoveToFolder(IKWArray* pLocalIds, DWORD dwFolderId) override {
    // The folder id lands in a, although it is the second parameter; the array of local ids goes
    // to object.
    return Record("MoveToFolder", {dwFolderId}, u"", pLocalIds);
  }
  HRESULT FetchMovements(DWORD dwStartTime) override { return Record("FetchMovements", {dwStartTime}); }

  // ---- IKWLogic4File ----
  HRESULT InitDownLoadFile(DWORD dwLocalId, DWORD bThumbnail) override {
    return Record("InitDownLoadFile", {dwLocalId, bThumbnail});
  }
  HRESULT CancelDownload(DWORD dwLocalId) override { return Record("CancelDownload", {dwLocalId}); }
  HRESULT QueryDownloadState(DWORD dwLocalId, DWORD* pdwState, DWORD* pdwPercent, DWORD* pdwSpeed) override {
    // Record takes and releases the mutex itself, so it has to finish before the lock below. The
    // outputs are written even when the chosen result is a failure, and are the same for each
    // local id.
    const HRESULT hr = Record("QueryDownloadState", {dwLocalId});
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (pdwState) *pdwState = state_->downloadState;
    if (pdwPercent) *pdwPercent = state_->downloadPercent;
    if (pdwSpeed) *pdwSpeed = state_->downloadSpeed;
    return hr;
  }
  HRESULT DownloadCollectionFile(IKWData* pFileRecord, CKWStringW strDestination, IKWCallback* pCallback,
                                 DWORD* pdwCookie) override {
    const HRESULT hr = Record("DownloadCollectionFile", {}, strDestination, pFileRecord, pCallback);
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (pdwCookie) *pdwCookie = state_->cookie;
    return hr;
  }
  HRESULT StopDownloader(DWORD dwCookie) override { return Record("StopDownloader", {dwCookie}); }

 private:
  HRESULT Record(const char* op, std::initializer_list<DWORD> numbers, const CKWStringW& text = CKWStringW(),
                 IUnknown* object = nullptr, const void* callback = nullptr) {
    Call call;
    call.op = op;
    DWORD* slots[] = {&call.a, &call.b, &call.c, &call.d};
    size_t i = 0;
    for (DWORD n : numbers)
      if (i < 4) *slots[i++] = n;
    call.text = text.str();
    call.object = object;
    // Kept as a bare address without a reference: good for comparing, not for calling through
    // later.
    call.callback = callback;
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->calls.push_back(std::move(call));
    // Looks up op rather than call.op, because the call has just been moved from.
    auto it = state_->results.find(op);
    return it == state_->results.end() ? S_OK : it->second;
  }

  DWORD type_;
  FakeCollectionLogic::Options options_;
  std::shared_ptr<State> state_;
  CKWComPtr<ITrovaryLogicProvider> provider_;
};

}  // namespace

FakeCollectionLogic::FakeCollectionLogic(DWORD type) : FakeCollectionLogic(type, Options()) {}

FakeCollectionLogic::FakeCollectionLogic(DWORD type, Options options)
    : type_(type), state_(std::make_shared<State>()) {
  CKWObject<CKWFakeLogic>* logic = nullptr;
  // On failure object_ stays empty: Logic() returns null, IsRegistered() is false and the
  // destructor has nothing to undo.
  if (FAILED(CKWObject<CKWFakeLogic>::Create(&logic, type, options, state_)) || !logic) return;
  // Must precede registration, since a query through GetExtension is refused while there is no
  // provider.
  logic->MakeProvider();
  // Takes over the reference from Create without adding one. The cast through IKWExtension fixes
  // which IUnknown is stored; Logic() and the destructor cast back the same way and would get a
  // wrong address otherwise.
  object_.Attach(static_cast<IKWExtension*>(logic));
  CKWComPtr<IKWCore> core;
  if (SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    registered_ = SUCCEEDED(core->RegisterExtension(KW_IID(ITrovaryLogicProvider), GUID_NULL, 0, object_));
}

FakeCollectionLogic::~FakeCollectionLogic() {
  if (!object_) return;
  CKWComPtr<IKWCore> core;
  // Unregistering comes first, so the core stops offering the extension before its provider
  // disappears.
  if (registered_ && SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    core->UnregisterExtension(KW_IID(ITrovaryLogicProvider), object_);
  // The provider points back at the logic without a reference: it goes first.
  static_cast<CKWFakeLogic*>(static_cast<IKWExtension*>(object_.get()))->DropProvider();
  object_.Release();
}

// The pointer is not counted and is valid while the fake lives. It is the real interface even with
// nullLogic, which affects just the provider's answer.
IKWCollectionLogic* FakeCollectionLogic::Logic() const {
  if (!object_) return nullptr;
  return static_cast<CKWFakeLogic*>(static_cast<IKWExtension*>(object_.get()));
}

std::vector<FakeCollectionLogic::Call> FakeCollectionLogic::Calls() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Returns a copy, whose entries hold their own references to the recorded objects until the
  // caller drops it.
  return state_->calls;
}

std::vector<FakeCollectionLogic::Call> FakeCollectionLogic::Named(const std::string& op) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<Call> out;
  for (const Call& c : state_->calls)
    if (c.op == op) out.push_back(c);
  return out;
}

// Takes no lock here because Named does.
size_t FakeCollectionLogic::Count(const std::string& op) const { return Named(op).size(); }

std::vector<std::string> FakeCollectionLogic::Ops() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<std::string> out;
  for (const Call& c : state_->calls) out.push_back(c.op);
  return out;
}

// Forgets the calls and releases their objects; results, hook, download values and cookie stay as
// set.
void FakeCollectionLogic::Clear() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->calls.clear();
}

// The name must match the recorded one exactly: SetResult("PullList", E_FAIL) makes PullList fail,
// while a misspelt name is stored and has no effect.
void FakeCollectionLogic::SetResult(const std::string& op, HRESULT hr) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->results[op] = hr;
}

// An empty function removes the hook, and AddFromServer goes back to the result set by name.
void FakeCollectionLogic::SetAddFromServerHook(AddFromServerHook hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->addFromServer = std::move(hook);
}

void FakeCollectionLogic::SetDownloadState(DWORD state, DWORD percent, DWORD speed) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->downloadState = state;
  state_->downloadPercent = percent;
  state_->downloadSpeed = speed;
}

// Every later DownloadCollectionFile hands out this same value, so two downloads share a cookie
// unless the test changes it between them.
void FakeCollectionLogic::SetDownloadCookie(DWORD cookie) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->cookie = cookie;
}
