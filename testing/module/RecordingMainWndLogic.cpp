/*
 * Replaces the main window logic with an object that logs each operation, answers from scripted
 * state and derives the UI events an item update would fire. A class factory registered with the
 * platform core returns this one object and counts the creations that succeed. The object, the
 * factory and the recorder share one State behind a mutex: setters change the answers, the window
 * methods log and read them, and the getters return copies.
 */
#include "testing/module/RecordingMainWndLogic.h"

#include <mutex>
#include <utility>

#include "client/basalt/KWCore.h"

// Shared by the recorder, the window object and the factory, so it lasts until the last of them is
// gone. Its fields are read and written with the mutex held.
struct RecordingMainWndLogic::State {
  mutable std::mutex mutex;
  std::vector<Call> calls;
  std::vector<FiredEvent> fired;
  size_t created = 0;
  HRESULT confirmDelete = S_OK;
  HRESULT confirmOnIndependentWnd = S_OK;
  // Decides more than one answer: the centre, the shown and open flags, whether ShowWnd reports a
  // creation, and whether item updates fire events.
  bool windowExists = true;
  KWPoint centre{640, 360};
  BOOL shown = TRUE;
  std::u16string keyword;
  DWORD folderId = 0;
  DWORD category = 0;
};

namespace {

using State = RecordingMainWndLogic::State;
using Call = RecordingMainWndLogic::Call;

// The UI events the window fires for an item-update kind.
std::vector<DWORD> EventsOfKind(DWORD kind) {
  // Kind 4 yields two events, 14 before 15, and the order is kept in the fired list. A kind
  // outside 1 to 5 yields none.
  switch (kind) {
    case 1: return {13};
    case 2: return {14};
    case 3: return {15};
    case 4: return {14, 15};
    case 5: return {12};
    default: return {};
  }
}

class CKWRecordingMainWndLogic : public IKWCollectMainWndLogic, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCollectMainWndLogic)
  KW_END_INTERFACE_MAP()

  explicit CKWRecordingMainWndLogic(std::shared_ptr<State> state) : state_(std::move(state)) {}

  HRESULT GetSearchKeyword(CKWStringW* pstrKeyword) override {
    // Logged before the pointer check, so a call refused with E_POINTER is logged as well. It also
    // has to come before the lock below: Record takes the same non-recursive mutex, and calling it
    // with the lock held would deadlock.
    Record("GetSearchKeyword");
    if (!pstrKeyword) return E_POINTER;
    std::lock_guard<std::mutex> lock(state_->mutex);
    *pstrKeyword = CKWStringW(state_->keyword);
    return S_OK;
  }
  HRESULT GetSelectedFolder(DWORD* pdwFolderId) override {
    Record("GetSelectedFolder");
    if (!pdwFolderId) return E_POINTER;
    std::lock_guard<std::mutex> lock(state_->mutex);
    *pdwFolderId = state_->folderId;
    return S_OK;
  }
  HRESULT GetSelectedCategory(DWORD* pdwCategory) override {
    Record("GetSelectedCategory");
    if (!pdwCategory) return E_POINTER;
    std::lock_guard<std::mutex> lock(state_->mutex);
    *pdwCategory = state_->category;
    return S_OK;
  }
  HRESULT GetWndCenter(KWPoint* pPoint) override {
    Record("GetWndCenter");
    if (!pPoint) return E_POINTER;
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Without a window there is no centre, so the call fails and *pPoint keeps its old value.
    if (!state_->windowExists) return E_FAIL;
    *pPoint = state_->centre;
    return S_OK;
  }
  HRESULT ShowWnd(void* hParent, BOOL* pbCreated) override {
    (void)hParent;
    Record("ShowWnd");
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Has to read the flag before the next line sets it. After SetWindowExists(false) the first
    // call reports TRUE and a second one reports FALSE.
    if (pbCreated) *pbCreated = state_->windowExists ? FALSE : TRUE;
    state_->windowExists = true;
    return S_OK;
  }
  HRESULT AddItem(DWORD dwLocalId, IKWData* pItem, DWORD dwParam) override {
    Record("AddItem", dwLocalId, dwParam, 0, u"", pItem);
    return S_OK;
  }
  HRESULT AddItems(IKWArray* pItems) override {
    // The array goes into the same object slot that other operations use for a tree, so the
    // operation name tells which to expect.
    Record("AddItems", 0, 0, 0, u"", pItems);
    return S_OK;
  }
  HRESULT NotifyItemDel(DWORD dwLocalId) override {
    Record("NotifyItemDel", dwLocalId);
    return S_OK;
  }
  HRESULT ReplaceItem(DWORD dwOldLocalId, DWORD dwLocalId, IKWData* pItem) override {
    // The old id is in a and the new one in b.
    Record("ReplaceItem", dwOldLocalId, dwLocalId, 0, u"", pItem);
    return S_OK;
  }
  HRESULT OnItemUpdated(DWORD dwKind, DWORD dwLocalId, IKWData* pItem) override {
    // Here a holds the kind and b the local id, whereas AddItem and UpdateRow put the local id in
    // a.
    Record("OnItemUpdated", dwKind, dwLocalId, 0, u"", pItem);
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The update is logged even without a window, but no events are fired then.
    if (!state_->windowExists) return S_OK;
    // One update can fire more than one event, each with the same id and tree: kind 4 with local
    // id 9 adds event 14 and then event 15, both with lid 9.
    for (DWORD id : EventsOfKind(dwKind)) {
      RecordingMainWndLogic::FiredEvent e;
      e.eventId = id;
      e.lid = dwLocalId;
      // With a null item, cid stays empty and the event is still fired.
      if (pItem) e.cid = pItem->GetString("uuidId").str();
      e.item = pItem;
      state_->fired.push_back(std::move(e));
    }
    return S_OK;
  }
  HRESULT RefreshRow(DWORD dwLocalId) override {
    Record("RefreshRow", dwLocalId);
    return S_OK;
  }
  HRESULT ConfirmDelete() override {
    Record("ConfirmDelete");
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->confirmDelete;
  }
  HRESULT ConfirmDeleteOnIndependentWnd() override {
    Record("ConfirmDeleteOnIndependentWnd");
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->confirmOnIndependentWnd;
  }
  // Being shown depends on the window existing: with windowExists false the answer is FALSE
  // whatever SetShown was given. IsOpen looks at windowExists alone, so a hidden window still
  // counts as open.
  HRESULT IsShown(BOOL* pbShown) override {
    Record("IsShown");
    if (!pbShown) return E_POINTER;
    std::lock_guard<std::mutex> lock(state_->mutex);
    *pbShown = state_->windowExists ? state_->shown : FALSE;
    return S_OK;
  }
  HRESULT ShowWelcome(BOOL bShow) override {
    // The flag is stored in the unsigned slot a, so TRUE reads back as 1 and FALSE as 0.
    Record("ShowWelcome", static_cast<DWORD>(bShow));
    return S_OK;
  }
  HRESULT ShowCapacityExceedTip() override {
    Record("ShowCapacityExceedTip");
    return S_OK;
  }
  HRESULT ShowUpdateNotice(BOOL bShow) override {
    Record("ShowUpdateNotice", static_cast<DWORD>(bShow));
    return S_OK;
  }
  HRESULT ShowMusicPlayStatus(IKWData* pData) override {
    Record("ShowMusicPlayStatus", 0, 0, 0, u"", pData);
    return S_OK;
  }
  HRESULT ShowFileDownloadStatus(DWORD dwLocalId, CKWStringW strFileName) override {
    // The file name is kept in the text slot, which the other operations leave empty.
    Record("ShowFileDownloadStatus", dwLocalId, 0, 0, strFileName.str(), nullptr);
    return S_OK;
  }
  HRESULT OpenEditWnd(IKWData* pParam) override {
    Record("OpenEditWnd", 0, 0, 0, u"", pParam);
    return S_OK;
  }
  HRESULT ShowForNewItem(BOOL bFromTab) override {
    Record("ShowForNewItem", static_cast<DWORD>(bFromTab));
    return S_OK;
  }
  HRESULT IsOpen(BOOL* pbOpen) override {
    Record("IsOpen");
    if (!pbOpen) return E_POINTER;
    std::lock_guard<std::mutex> lock(state_->mutex);
    *pbOpen = state_->windowExists ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT UpdateRow(DWORD dwLocalId, IKWData* pItem, DWORD dwMode) override {
    Record("UpdateRow", dwLocalId, dwMode, 0, u"", pItem);
    return S_OK;
  }
  HRESULT RefreshCapacity() override {
    Record("RefreshCapacity");
    return S_OK;
  }

 private:
  // Slots an operation does not use keep their defaults, so a 0 in a, b or c may mean either a
  // passed zero or no argument at all.
  void Record(const char* op, DWORD a = 0, DWORD b = 0, DWORD c = 0, const std::u16string& text = u"",
              IUnknown* object = nullptr) {
    Call call;
    call.op = op;
    call.a = a;
    call.b = b;
    call.c = c;
    call.text = text;
    call.object = object;
    // The entry is built before the lock is taken, so the mutex is held only while it is appended.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->calls.push_back(std::move(call));
  }

  std::shared_ptr<State> state_;
};

// Hands out the recorder's one object for every creation.
class CKWRecordingWndFactory : public IClassFactory, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IClassFactory)
  KW_END_INTERFACE_MAP()

  CKWRecordingWndFactory(std::shared_ptr<State> state, IKWCollectMainWndLogic* logic)
      : state_(std::move(state)), logic_(logic) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return E_NOINTERFACE;
    // A successful query gives the caller its own reference to the shared object; no new object is
    // made.
    const HRESULT hr = logic_->QueryInterface(riid, ppv);
    // Only creations that succeed are counted, so a request for an unsupported interface leaves
    // the counter alone.
    if (SUCCEEDED(hr)) {
      std::lock_guard<std::mutex> lock(state_->mutex);
      ++state_->created;
    }
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  std::shared_ptr<State> state_;
  // Keeps the window object alive for as long as something holds the factory.
  CKWComPtr<IKWCollectMainWndLogic> logic_;
};

}  // namespace

RecordingMainWndLogic::RecordingMainWndLogic() : state_(std::make_shared<State>()) {
  KWCreateObject<CKWRecordingMainWndLogic>(&logic_, state_);
  // The factory needs the finished window object, so it is made only if that exists. A null
  // factory in turn skips the registration below.
  if (logic_) KWCreateObject<CKWRecordingWndFactory>(&factory_, state_, logic_.get());
  CKWComPtr<IKWCore> core;
  if (factory_ && SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    registered_ = SUCCEEDED(core->RegisterClassFactory(KW_IID(IKWCollectMainWndLogic), factory_));
}

RecordingMainWndLogic::~RecordingMainWndLogic() {
  CKWComPtr<IKWCore> core;
  // Only a registration made by this recorder is withdrawn. If it never succeeded, an entry that
  // someone else placed under the same interface id is left in place.
  if (registered_ && SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    core->UnregisterClassFactory(KW_IID(IKWCollectMainWndLogic));
  // The factory is released first because it also refers to the window object. A holder elsewhere
  // may keep that object alive, and its shared State with it.
  factory_.Release();
  logic_.Release();
}

size_t RecordingMainWndLogic::CreatedCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->created;
}

std::vector<RecordingMainWndLogic::Call> RecordingMainWndLogic::Calls() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->calls;
}

// Builds copies under the lock, so the result stays valid after Clear and does not grow with later
// calls.
std::vector<RecordingMainWndLogic::Call> RecordingMainWndLogic::Named(const std::string& op) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<Call> out;
  for (const Call& c : state_->calls)
    if (c.op == op) out.push_back(c);
  return out;
}

// Relies on the lock inside Named; taking it here too would deadlock.
size_t RecordingMainWndLogic::Count(const std::string& op) const { return Named(op).size(); }

std::vector<std::string> RecordingMainWndLogic::Ops() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<std::string> out;
  for (const Call& c : state_->calls) out.push_back(c.op);
  return out;
}

std::vector<RecordingMainWndLogic::FiredEvent> RecordingMainWndLogic::Fired() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->fired;
}

// Ids come in firing order with repeats kept, so a single update of kind 4 gives {14, 15}.
std::vector<DWORD> RecordingMainWndLogic::FiredIds() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<DWORD> out;
  for (const FiredEvent& e : state_->fired) out.push_back(e.eventId);
  return out;
}

// Empties both logs but keeps the creation count and the scripted answers, so a test can clear
// between steps without setting up again.
void RecordingMainWndLogic::Clear() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->calls.clear();
  state_->fired.clear();
}

void RecordingMainWndLogic::SetConfirmDelete(HRESULT hr) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->confirmDelete = hr;
}

void RecordingMainWndLogic::SetConfirmDeleteOnIndependentWnd(HRESULT hr) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->confirmOnIndependentWnd = hr;
}

// The setting is not permanent: the next ShowWnd sets the flag back to true.
void RecordingMainWndLogic::SetWindowExists(bool exists) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->windowExists = exists;
}

void RecordingMainWndLogic::SetWndCenter(int x, int y) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->centre = KWPoint{x, y};
}

// Takes effect only while the window exists; the value is kept and applies again once it does.
void RecordingMainWndLogic::SetShown(BOOL shown) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->shown = shown;
}

void RecordingMainWndLogic::SetSearchKeyword(const char16_t* keyword) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Null counts as an empty keyword, since a std::u16string cannot be assigned from a null
  // pointer.
  state_->keyword = keyword ? keyword : u"";
}

void RecordingMainWndLogic::SetSelectedFolder(DWORD folderId) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->folderId = folderId;
}

// Independent of the selected folder: setting one leaves the other as it was.
void RecordingMainWndLogic::SetSelectedCategory(DWORD category) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->category = category;
}
