/*
 * Turns calls on three listener interfaces into entries of one mutex-guarded journal. Each
 * generated override converts its arguments to recorded values, fills out pointers from the
 * journal's scripted values, adds the event and returns the journal's scripted result. The owning
 * class creates the journal first, since the listeners share it, then registers the listeners with
 * the platform core and remembers each successful registration so that its destructor can undo it.
 */
#include "testing/module/RecordingListeners.h"

#include <type_traits>
#include <utility>

#include "client/basalt/KWCore.h"

void KWEventJournal::Add(KWRecordedEvent e) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(std::move(e));
}

// Returns a copy made under the lock, so the caller can walk it while further events are being
// added.
std::vector<KWRecordedEvent> KWEventJournal::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<KWRecordedEvent> KWEventJournal::Named(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<KWRecordedEvent> out;
  for (const KWRecordedEvent& e : events_)
    if (e.name == name) out.push_back(e);
  return out;
}

// Takes no lock here because Named does. std::mutex is not recursive, so locking in both places
// would deadlock.
size_t KWEventJournal::Count(const std::string& name) const { return Named(name).size(); }

// Drops the events and the references they hold. The scripted result and out values stay in force.
void KWEventJournal::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

void KWEventJournal::SetResult(HRESULT hr) {
  std::lock_guard<std::mutex> lock(mutex_);
  result_ = hr;
}

HRESULT KWEventJournal::Result() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

void KWEventJournal::SetOutValue(const std::string& name, DWORD value) {
  std::lock_guard<std::mutex> lock(mutex_);
  outValues_[name] = value;
}

// Returns false and leaves *value alone when nothing is scripted for the name, which lets a
// scripted 0 differ from no script. The value pointer must not be null.
bool KWEventJournal::OutValue(const std::string& name, DWORD* value) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = outValues_.find(name);
  if (it == outValues_.end()) return false;
  *value = it->second;
  return true;
}

namespace {

// One argument of a recorded call, by its C++ type.
KWRecordedArg Arg(IKWData* v) {
  KWRecordedArg a;
  a.kind = KWRecordedArg::Kind::Data;
  a.data = v;
  return a;
}
KWRecordedArg Arg(IKWArray* v) {
  KWRecordedArg a;
  a.kind = KWRecordedArg::Kind::Array;
  a.array = v;
  return a;
}
KWRecordedArg Arg(const char16_t* v) {
  KWRecordedArg a;
  a.kind = KWRecordedArg::Kind::Text;
  // A std::u16string cannot be assigned from a null pointer, so null leaves the text empty.
  if (v) a.text = v;
  return a;
}
// Accepts integral types only, so an argument of a pointer type without its own overload fails to
// compile instead of being logged as a number.
template <class N>
  requires std::is_integral_v<N>
KWRecordedArg Arg(N v) {
  KWRecordedArg a;
  // The kind is left at its default, Number. Widening to 64 bits keeps the value of both signed
  // and unsigned arguments: int -1 stays -1, while DWORD 0xFFFFFFFF becomes 4294967295.
  a.number = static_cast<int64_t>(v);
  return a;
}

// Out pointers are recorded and answered with the scripted value of the operation.
class OutArg {
 public:
  // Keeps a reference to the journal and an unowned name, so it must not outlive either. The macro
  // uses it only within a single call.
  OutArg(const KWEventJournal& journal, const char* name) : journal_(journal), name_(name) {}
  template <class P>
  KWRecordedArg operator()(P* out) const {
    static_assert(std::is_integral_v<P>);
    DWORD v = 0;
    // Writes only through a non-null pointer and only when a value is scripted; otherwise the
    // raiser's preset stands. The script is looked up by operation, not by argument: a value of 5
    // for QueryServerConfig sets both a and b to 5.
    if (out && journal_.OutValue(name_, &v)) *out = static_cast<P>(v);
    KWRecordedArg a;
    a.kind = KWRecordedArg::Kind::Pointer;
    // Only the address is kept. It may point to a local variable of the raiser, so compare it
    // after the call but do not read through it.
    a.pointer = out;
    return a;
  }
  // A text out value is recorded and left as the raiser set it.
  KWRecordedArg operator()(BSTR* out) const {
    KWRecordedArg a;
    a.kind = KWRecordedArg::Kind::Pointer;
    a.pointer = out;
    return a;
  }

 private:
  const KWEventJournal& journal_;
  const char* name_;
};

class CKWRecordingBase : public CKWObjectRoot {
 public:
  CKWRecordingBase(std::shared_ptr<KWEventJournal> journal, const char* iface)
      : journal_(std::move(journal)), iface_(iface) {}

 protected:
  // The arguments are already evaluated here, so scripted out values have been written before the
  // event appears in the journal. The journal is locked separately for adding and for reading the
  // result, so another thread may change the result in between.
  HRESULT Record(const char* name, std::vector<KWRecordedArg> args) {
    KWRecordedEvent e;
    e.iface = iface_;
    e.name = name;
    e.args = std::move(args);
    journal_->Add(std::move(e));
    return journal_->Result();
  }
  OutArg Out(const char* name) const { return OutArg(*journal_, name); }

 private:
  std::shared_ptr<KWEventJournal> journal_;
  const char* iface_;
};

// REC(Op, (params), args...) defines an override that records its arguments under its own name.
#define KW_REC(Op, Params, ...) \
  HRESULT Op Params override { return Record(#Op, {__VA_ARGS__}); }
// The local named out must be declared before the argument list expands, because entries such as
// out(a) call it. An operation's own parameters therefore cannot be named out.
#define KW_REC_OUT(Op, Params, ...)    \
  HRESULT Op Params override {         \
    const OutArg out = Out(#Op);       \
    return Record(#Op, {__VA_ARGS__}); \
  }

// Argument positions in the journal follow the list after the parameters: for OnLoadDataEvent,
// Number(0) gives e and Data(1) gives the tree. A new operation needs its arguments listed in the
// same order as its parameters to keep that mapping.
class CKWRecordingTrovaryEvents : public ITrovaryEvents, public CKWRecordingBase {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITrovaryEvents)
  KW_END_INTERFACE_MAP()
  explicit CKWRecordingTrovaryEvents(std::shared_ptr<KWEventJournal> j)
      : CKWRecordingBase(std::move(j), "ITrovaryEvents") {}

  KW_REC(UpdateCollectionImages, (DWORD id, IKWArray* p), Arg(id), Arg(p))
  KW_REC(UploadFinish, (DWORD lid), Arg(lid))
  KW_REC(CollectLocation, (IKWData * p), Arg(p))
  KW_REC(NoDraftsTaskWhenCloseWnd, ())
  KW_REC(OpenTrovaryWnd, ())
  KW_REC(CloseTrovaryWnd, ())
  KW_REC(DestroyTrovaryWnd, ())
  KW_REC(CollectLink, (IKWData * p), Arg(p))
  KW_REC(CollectPath, (IKWData * p), Arg(p))
  KW_REC(CollectText, (IKWData * p), Arg(p))
  KW_REC(CollectFrameImages, (IKWData * p), Arg(p))
  KW_REC(ReservedEvent, (DWORD v), Arg(v))
  KW_REC_OUT(QueryServerConfig, (DWORD * a, DWORD* b, BSTR* c), out(a), out(b), out(c))
  KW_REC(IncClickedCount, (DWORD id), Arg(id))
  KW_REC(IncShowedCount, (DWORD id), Arg(id))
  KW_REC(OnUITaskQueEvent, (int e, IKWData* p), Arg(e), Arg(p))
  KW_REC(OnUpdateListEvent, (int e, IKWData* p), Arg(e), Arg(p))
  KW_REC(OnLoadDataEvent, (int e, IKWData* p), Arg(e), Arg(p))
  KW_REC(OnDelCollectionResultEvent, (int b, IKWData* p), Arg(b), Arg(p))
  KW_REC(OnSyncServerDataEvent, (IKWData * p), Arg(p))
  KW_REC(OnRefleshFolder, (DWORD id), Arg(id))
  KW_REC(OnRefleshFoldersInfo, (int rsp, IKWArray* p), Arg(rsp), Arg(p))
  KW_REC(OnAddFolder, (int rsp, IKWData* p), Arg(rsp), Arg(p))
  KW_REC(OnModifyFolder, (int rsp, IKWData* p), Arg(rsp), Arg(p))
  KW_REC(OnDelFolder, (int b, IKWData* p), Arg(b), Arg(p))
  KW_REC(OnMoveToFolder, (int b, IKWData* p), Arg(b), Arg(p))
  KW_REC(OnMovements, (IKWArray * p), Arg(p))
  KW_REC(SelectCollectionCategory, (DWORD c), Arg(c))
};

// Out pointers take a position too: OnMainWndClosed stores show at index 0 and the address of
// closed at index 1.
class CKWRecordingFileEvents : public ITrovaryFileEvents, public CKWRecordingBase {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITrovaryFileEvents)
  KW_END_INTERFACE_MAP()
  explicit CKWRecordingFileEvents(std::shared_ptr<KWEventJournal> j)
      : CKWRecordingBase(std::move(j), "ITrovaryFileEvents") {}

  KW_REC(OnAioFileDownLoadComplete, (DWORD lid, DWORD cookie, DWORD err), Arg(lid), Arg(cookie), Arg(err))
  KW_REC(OnAioFileDownLoadProgress, (DWORD lid, DWORD cookie, DWORD speed, DWORD pct), Arg(lid), Arg(cookie),
         Arg(speed), Arg(pct))
  KW_REC(OnFileDownLoadEvent, (DWORD lid, int state, int result, DWORD speed, DWORD pct), Arg(lid),
         Arg(state), Arg(result), Arg(speed), Arg(pct))
  KW_REC(OnFileThumbnailsDownload, (DWORD lid, const char16_t* path), Arg(lid), Arg(path))
  KW_REC_OUT(OnMainWndClosed, (BOOL show, BOOL* closed), Arg(show), out(closed))
  KW_REC(OnItemDel, (DWORD lid), Arg(lid))
  KW_REC_OUT(OnCheckMsgBoxMainWndClosed, (DWORD lid, BOOL* close), Arg(lid), out(close))
  KW_REC(OnCallItemSelected, (DWORD lid), Arg(lid))
  KW_REC_OUT(OnBeNeedCancelFileDownLoad, (BOOL * need), out(need))
  KW_REC(ShowResultTip, (BOOL ok, const char16_t* text, int x, int y), Arg(ok), Arg(text), Arg(x), Arg(y))
};

class CKWRecordingReportListener : public IKWReportListener, public CKWRecordingBase {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWReportListener)
  KW_END_INTERFACE_MAP()
  explicit CKWRecordingReportListener(std::shared_ptr<KWEventJournal> j)
      : CKWRecordingBase(std::move(j), "IKWReportListener") {}

  KW_REC(OnReport, (const char16_t* id), Arg(id))
};

#undef KW_REC
#undef KW_REC_OUT

// False means that the core could not be obtained or that it refused the listener. Nothing is
// remembered here; the caller does that.
bool RegisterWithCore(REFIID iid, IUnknown* listener) {
  CKWComPtr<IKWCore> core;
  if (FAILED(Util::Core::GetPlatformCore(&core)) || !core) return false;
  return SUCCEEDED(core->RegisterExtension(iid, GUID_NULL, 0, listener));
}

}  // namespace

// Members are created before any registration, as RegisterAgain looks the listener up and gives up
// on null. An interface that cannot be registered is just missing from registered_, and
// construction carries on.
KWRecordingListeners::KWRecordingListeners() : journal_(std::make_shared<KWEventJournal>()) {
  KWCreateObject<CKWRecordingTrovaryEvents>(&trovary_, journal_);
  KWCreateObject<CKWRecordingFileEvents>(&file_, journal_);
  KWCreateObject<CKWRecordingReportListener>(&report_, journal_);
  RegisterAgain(KW_IID(ITrovaryEvents));
  RegisterAgain(KW_IID(ITrovaryFileEvents));
  RegisterAgain(KW_IID(IKWReportListener));
}

KWRecordingListeners::~KWRecordingListeners() {
  CKWComPtr<IKWCore> core;
  // Walks one entry per successful registration, duplicates included, so a listener registered
  // twice is unregistered twice. The listeners are still held by their members during the loop.
  if (SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    for (const IID& iid : registered_) core->UnregisterExtension(iid, ListenerFor(iid));
}

// The returned pointer carries no reference of its own and is valid as long as this object holds
// the listener. An unknown iid gives null, which RegisterAgain reports as false.
IUnknown* KWRecordingListeners::ListenerFor(REFIID iid) const {
  if (iid == KW_IID(ITrovaryEvents)) return trovary_.get();
  if (iid == KW_IID(ITrovaryFileEvents)) return file_.get();
  if (iid == KW_IID(IKWReportListener)) return report_.get();
  return nullptr;
}

bool KWRecordingListeners::RegisterAgain(REFIID iid) {
  IUnknown* listener = ListenerFor(iid);
  if (!listener || !RegisterWithCore(iid, listener)) return false;
  // Stored only after success, and repeats are kept on purpose: three registrations by the
  // constructor plus one more for ITrovaryEvents make four entries and four unregister calls.
  registered_.push_back(iid);
  return true;
}
