// The framework's object factory by interface id, the small value objects it makes, and the
// framework's misc entry points.
#include <map>
#include <mutex>
#include <string>

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWObjects.h"

namespace {

class CPWTextObject : public IPWTextObject, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWTextObject)
  KW_END_INTERFACE_MAP()
  HRESULT SetFont(const char16_t* face, DWORD size) override {
    face_ = face ? face : u"";
    size_ = size;
    return S_OK;
  }
  HRESULT GetFont(CKWStringW* face, DWORD* size) override {
    if (!face || !size) return E_POINTER;
    *face = CKWStringW(face_);
    *size = size_;
    return S_OK;
  }
  HRESULT SetColor(DWORD argb) override {
    color_ = argb;
    return S_OK;
  }
  HRESULT GetColor(DWORD* argb) override {
    if (!argb) return E_POINTER;
    *argb = color_;
    return S_OK;
  }
  HRESULT SetObjectText(const char16_t* text) override {
    text_ = text ? text : u"";
    return S_OK;
  }
  HRESULT GetObjectText(CKWStringW* text) override {
    if (!text) return E_POINTER;
    *text = CKWStringW(text_);
    return S_OK;
  }
  HRESULT Measure(PWSize* size) override {
    if (!size) return E_POINTER;
    *size = {static_cast<int32_t>(text_.size()) * kPWCharWidth, text_.empty() ? 0 : kPWLineHeight};
    return S_OK;
  }

 private:
  std::u16string face_, text_;
  DWORD size_ = 9;
  DWORD color_ = 0xFF000000u;
};

class CPWStateObject : public IPWStateObject, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWStateObject)
  KW_END_INTERFACE_MAP()
  HRESULT AddState(DWORD state) override {
    states_[state];
    return S_OK;
  }
  HRESULT AddTransition(DWORD from, DWORD to, DWORD input) override {
    if (!states_.count(from) || !states_.count(to)) return E_INVALIDARG;
    states_[from][input] = to;
    return S_OK;
  }
  HRESULT SetCurrentState(DWORD state) override {
    if (!states_.count(state)) return E_INVALIDARG;
    current_ = state;
    return S_OK;
  }
  HRESULT GetCurrentState(DWORD* state) override {
    if (!state) return E_POINTER;
    *state = current_;
    return S_OK;
  }
  HRESULT Input(DWORD input) override {
    auto s = states_.find(current_);
    if (s == states_.end()) return S_FALSE;
    auto t = s->second.find(input);
    if (t == s->second.end()) return S_FALSE;
    current_ = t->second;
    return S_OK;
  }

 private:
  std::map<DWORD, std::map<DWORD, DWORD>> states_;
  DWORD current_ = 0;
};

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
  struct ElementClass {
    const GUID* id;
    DWORD kind;
  };
  static const ElementClass kElements[] = {
      {&KW_IID(IPWElement), kPWKindElement},     {&KW_IID(IPWFrame), kPWKindFrame},
      {&KW_IID(IPWWindow), kPWKindWindow},       {&KW_IID(IPWPanel), kPWKindPanel},
      {&KW_IID(IPWStatic), kPWKindStatic},       {&KW_IID(IPWImage), kPWKindImage},
      {&KW_IID(IPWButton), kPWKindButton},       {&KW_IID(IPWProgress), kPWKindProgress},
      {&KW_IID(IPWEdit), kPWKindEdit},           {&KW_IID(IPWRichEdit), kPWKindRichEdit},
      {&KW_IID(IPWScrollView), kPWKindScrollView}, {&KW_IID(IPWScrollBar), kPWKindScrollBar},
      {&KW_IID(IPWSelectGroup), kPWKindSelectGroup}, {&KW_IID(IPWPopupList), kPWKindPopupList},
      {&KW_IID(IPWTreeCtrl), kPWKindTree},       {&KW_IID(IPWWebView), kPWKindWebView},
  };
  for (const ElementClass& e : kElements)
    if (*e.id == clsid) return CKWObject<CPWElement>::CreateInstance(riid, out, e.kind);
  if (clsid == KW_IID(IPWMsgBox)) return CKWObject<CPWMsgBox>::CreateInstance(riid, out, false);
  if (clsid == KW_IID(IPWInputBox)) return CKWObject<CPWMsgBox>::CreateInstance(riid, out, true);
  if (clsid == KW_IID(IPWPopupMenu)) return CKWObject<CPWPopupMenu>::CreateInstance(riid, out);
  if (clsid == KW_IID(IPWTextObject)) return CKWObject<CPWTextObject>::CreateInstance(riid, out);
  if (clsid == KW_IID(IPWStateObject)) return CKWObject<CPWStateObject>::CreateInstance(riid, out);
  if (clsid == KW_IID(IPWTexture)) return CKWObject<CPWTexture>::CreateInstance(riid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace

// An element of a kind, by its skin name (the skin loader).
HRESULT PWCreateElementOfKind(DWORD kind, IPWFrame** out) {
  return CKWObject<CPWElement>::CreateInstance(KW_IID(IPWFrame), reinterpret_cast<void**>(out), kind);
}

namespace Util {
namespace PW {

HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  HRESULT hr = CreateFrameworkObject(clsid, riid, out);
  if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
  CKWComPtr<IClassFactory> factory;
  {
    Registry& r = Classes();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.classes.find(clsid);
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
  r.classes[clsid] = factory;
  return S_OK;
}
HRESULT UnregisterClass(REFCLSID clsid) {
  CKWComPtr<IClassFactory> gone;  // released outside the lock
  Registry& r = Classes();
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
  pt->x -= rc.left;
  pt->y -= rc.top;
  return S_OK;
}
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
}
void SetCursor(DWORD cursor) { g_cursor = cursor; }
DWORD GetCursor() { return g_cursor; }
namespace {
PWPoint g_cursorPos{};
}
PWPoint GetCursorPos() { return g_cursorPos; }
void SetCursorPos(PWPoint pt) { g_cursorPos = pt; }

DWORD GetLayoutCount(IPWElement* element) {
  CPWElement* core = CPWElement::FromElement(element);
  return core ? core->LayoutCount() : 0;
}
long GetLiveElementCount() { return CPWElement::LiveCount(); }

}  // namespace PW
}  // namespace Util
