// The framework's object factory by interface id, the small value objects it makes, and the
// framework's misc entry points.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWFocusOrder.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWKinds.h"
#include "client/pw/PWMenuBuilder.h"
#include "client/pw/PWObjects.h"
#include "client/pw/PWTextObject.h"
#include "client/pw/PWEventIds.h"

namespace {

// A small state machine: Input looks up the pair of current state and input, and moves to the
// state found there. The current state starts as 0 whether or not a state 0 was added, so callers
// set it after adding their states.
class CPWStateObject : public IPWStateObject, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWStateObject)
  KW_END_INTERFACE_MAP()
  HRESULT AddState(DWORD state) override {
    // Adding a state twice succeeds and changes nothing.
    if (HasState(state)) return S_OK;
    if (states_.empty()) states_.reserve(4);  // one block for a usual machine, none thrown away
    states_.push_back(state);
    return S_OK;
  }
  HRESULT AddTransition(DWORD from, DWORD to, DWORD input) override {
    // Both ends must have been added first, so a transition cannot lead to an unknown state.
    if (!HasState(from) || !HasState(to)) return E_INVALIDARG;
    // A state and input pair has at most one target. Adding (1, input 5) to 2 and then (1, input
    // 5) to 3 leaves a single transition, leading to 3.
    if (Transition* t = Find(from, input)) {
      t->to = to;
      return S_OK;
    }
    if (transitions_.empty()) transitions_.reserve(8);
    transitions_.push_back({from, input, to});
    return S_OK;
  }
  HRESULT SetCurrentState(DWORD state) override {
    if (!HasState(state)) return E_INVALIDARG;
    current_ = state;
    return S_OK;
  }
  HRESULT GetCurrentState(DWORD* state) override {
    if (!state) return E_POINTER;
    *state = current_;
    return S_OK;
  }
  HRESULT Input(DWORD input) override {
    const Transition* t = Find(current_, input);
    // S_FALSE passes SUCCEEDED, so a caller that must know whether the state moved has to compare
    // with S_OK.
    if (!t) return S_FALSE;
    current_ = t->to;
    return S_OK;
  }

 private:
  // A machine holds a handful of states and transitions (a list row: three and six), so flat
  // lists searched in order beat maps of maps, in lookups and in what every row keeps.
  struct Transition {
    DWORD from, input, to;
  };
  bool HasState(DWORD state) const { return std::find(states_.begin(), states_.end(), state) != states_.end(); }
  // The pointer goes into the vector and holds only until the next transition is added.
  Transition* Find(DWORD from, DWORD input) {
    for (Transition& t : transitions_)
      if (t.from == from && t.input == input) return &t;
    return nullptr;
  }

  std::vector<DWORD> states_;
  std::vector<Transition> transitions_;
  DWORD current_ = 0;
};

// Keeps just the path: loading does not open the file, so S_OK says nothing about whether it
// exists.
class CPWTexture : public IPWTexture, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWTexture)
  KW_END_INTERFACE_MAP()
  HRESULT LoadFromFile(const char16_t* path) override {
    if (!path || !*path) return E_INVALIDARG;
    path_ = path;
    return S_OK;
  }
  HRESULT GetTexturePath(CKWStringW* path) override {
    if (!path) return E_POINTER;
    *path = CKWStringW(path_);
    return S_OK;
  }

 private:
  std::u16string path_;
};

// The mutex guards the map, and the map holds a reference to each registered factory.
struct Registry {
  std::mutex mutex;
  std::map<CLSID, CKWComPtr<IClassFactory>> classes;
};
Registry& Classes() {
  static Registry r;
  return r;
}

// The framework's own classes, keyed by the interface id they are asked for by.
HRESULT CreateFrameworkObject(REFCLSID clsid, REFIID riid, void** out) {
  // Element kinds are tried first. The kind value is passed along to the creator found in its
  // entry.
  if (const PWKindEntry* kind = PWFindKindByClass(clsid)) return kind->create(kind->kind, riid, out);
  if (clsid == KW_IID(IPWMsgBox)) return CKWObject<CPWMsgBox>::CreateInstance(riid, out, false);
  // The input box is the same class as the message box, told apart by the last argument.
  if (clsid == KW_IID(IPWInputBox)) return CKWObject<CPWMsgBox>::CreateInstance(riid, out, true);
  if (clsid == KW_IID(IPWPopupMenu)) return CKWObject<CPWPopupMenu>::CreateInstance(riid, out);
  if (clsid == KW_IID(IPWMenuBuilder)) return CKWObject<CPWMenuBuilder>::CreateInstance(riid, out);
  if (clsid == KW_IID(IPWTextObject)) return PWCreateTextObject(riid, out);
  if (clsid == KW_IID(IPWStateObject)) return CKWObject<CPWStateObject>::CreateInstance(riid, out);
  if (clsid == KW_IID(IPWTexture)) return CKWObject<CPWTexture>::CreateInstance(riid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace

namespace Util {
namespace PW {

// Tries the framework's own classes, then the registered factories, then the platform core. A
// factory registered under an id the framework already serves is therefore not reached.
HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  HRESULT hr = CreateFrameworkObject(clsid, riid, out);
  // Other failures, such as a refused interface, go straight back to the caller; only an unknown
  // class moves on to the next source.
  if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
  CKWComPtr<IClassFactory> factory;
  {
    Registry& r = Classes();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.classes.find(clsid);
    // Only the reference is taken under the lock. The factory runs after it is released, so it may
    // register or create classes itself without deadlocking on this non-recursive mutex.
    if (it != r.classes.end()) factory = it->second;
  }
  if (factory) return factory->CreateInstance(nullptr, riid, out);
  CKWComPtr<IKWCore> core;
  if (FAILED(Util::Core::GetPlatformCore(&core)) || !core) return CLASS_E_CLASSNOTAVAILABLE;
  return core->CreateObject(clsid, riid, out);
}

HRESULT RegisterClass(REFCLSID clsid, IClassFactory* factory) {
  if (!factory) return E_INVALIDARG;
  Registry& r = Classes();
  std::lock_guard<std::mutex> lock(r.mutex);
  // A second registration under the same id replaces the first.
  r.classes[clsid] = factory;
  return S_OK;
}
HRESULT UnregisterClass(REFCLSID clsid) {
  CKWComPtr<IClassFactory> gone;  // released outside the lock
  Registry& r = Classes();
  // Declared after `gone`, so it is destroyed first and the mutex is free when the factory's
  // reference is dropped.
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.classes.find(clsid);
  if (it == r.classes.end()) return S_FALSE;
  gone = it->second;
  r.classes.erase(it);
  return S_OK;
}

HRESULT ScreenPoint2ClientPoint(IPWElement* element, PWPoint* pt) {
  CPWElement* core = CPWElement::FromElement(element);
  if (!core || !pt) return E_INVALIDARG;
  PWRect rc{};
  core->GetScreenRect(&rc);
  // With the element's left edge at screen x 100, a point at x 130 becomes 30.
  pt->x -= rc.left;
  pt->y -= rc.top;
  return S_OK;
}
// Goes from the element outward: its offset inside the window is added to the point.
HRESULT FramePoint2WindowPoint(IPWElement* element, PWPoint* pt) {
  CPWElement* core = CPWElement::FromElement(element);
  if (!core || !pt) return E_INVALIDARG;
  PWPoint o = core->OffsetInWindow();
  pt->x += o.x;
  pt->y += o.y;
  return S_OK;
}

HRESULT FindWindowByHandle(DWORD hwnd, IPWWindow** out) {
  if (!out) return E_POINTER;
  CPWElement* w = PWWindowRegistry::Find(hwnd);
  if (!w) return E_FAIL;
  return w->Outer()->QueryInterface(KW_IID(IPWWindow), reinterpret_cast<void**>(out));
}
std::vector<DWORD> GetWindowHandles() { return PWWindowHandles(); }

namespace {
DWORD g_cursor = kPWCursorArrow;
struct CursorName {
  const char16_t* name;
  DWORD cursor;
};
constexpr CursorName kCursorNames[] = {
    {u"arrow", kPWCursorArrow}, {u"hand", kPWCursorHand},     {u"wait", kPWCursorWait},
    {u"ibeam", kPWCursorIBeam}, {u"sizewe", kPWCursorSizeWE}, {u"no", kPWCursorNo},
};
}  // namespace
void SetCursor(DWORD cursor) { g_cursor = cursor; }
DWORD GetCursor() { return g_cursor; }
// Names match without regard to case, so "HAND" finds the hand. An unknown name leaves *cursor
// unchanged.
HRESULT LoadCursorByName(const char16_t* name, DWORD* cursor) {
  if (!name || !cursor) return E_POINTER;
  CKWStringW wanted(name);
  for (const CursorName& c : kCursorNames)
    if (wanted.CompareNoCase(c.name) == 0) {
      *cursor = c.cursor;
      return S_OK;
    }
  return E_INVALIDARG;
}
HRESULT SetCursorByName(const char16_t* name) {
  DWORD cursor = 0;
  HRESULT hr = LoadCursorByName(name, &cursor);
  if (SUCCEEDED(hr)) SetCursor(cursor);
  return hr;
}
// SetCursor takes any value, so one that is not in the table yields an empty name here.
std::u16string GetCursorName() {
  for (const CursorName& c : kCursorNames)
    if (c.cursor == g_cursor) return c.name;
  return u"";
}

HRESULT SendKeyToFocus(DWORD key, DWORD modifiers) {
  CPWElement* focus = PWFocus::Get();
  if (!focus) return E_FAIL;
  PWEventArgs args;
  args.id = kPWEventKeyDown;
  args.key = key;
  args.modifiers = modifiers;
  // Holds the element through the event, since a handler may destroy it and its pointer is still
  // used afterwards.
  CKWComPtr<IUnknown> keep = focus->Outer();
  // The focus is read again after this call: a handler that moved it has already dealt with Tab,
  // and a second move would skip an element. Shift reverses the direction.
  HRESULT hr = focus->OuterFrame()->RaiseEvent(&args);
  // Tab that no element took moves the focus along the window's keyboard order.
  if (SUCCEEDED(hr) && key == kPWKeyTab && !args.handled && PWFocus::Get() == focus)
    PWMoveFocus(focus, (modifiers & kPWModShift) == 0);
  return hr;
}

// On success the caller owns the one reference handed out; on failure *out is left as it was.
HRESULT CreateBackgroundWebView(IPWFrame** out) {
  if (!out) return E_POINTER;
  CKWComPtr<IPWFrame> view;
  HRESULT hr = PWCreateElementOfKind(kPWKindWebView, &view);
  if (FAILED(hr)) return hr;
  // Created without a parent, so no element tree holds the view.
  view->OnCreate(nullptr, nullptr);
  view->SetName(u"BackgroundWebView");
  view->SetHidden(TRUE);
  *out = view.Detach();
  return S_OK;
}
namespace {
// A stored position in whatever coordinates the setter was given; nothing here converts it.
PWPoint g_cursorPos{};
}
PWPoint GetCursorPos() { return g_cursorPos; }
void SetCursorPos(PWPoint pt) { g_cursorPos = pt; }

DWORD GetLayoutCount(IPWElement* element) {
  CPWElement* core = CPWElement::FromElement(element);
  // An element that cannot be resolved to a core object counts as zero layouts.
  return core ? core->LayoutCount() : 0;
}
long GetLiveElementCount() { return CPWElement::LiveCount(); }

}  // namespace PW
}  // namespace Util
