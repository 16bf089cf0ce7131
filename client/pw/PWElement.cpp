// The element object: tree, attributes, geometry, layout, painting and events.
#include <algorithm>
#include <atomic>

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWDragDrop.h"
#include "client/pw/PWGive.h"
#include "client/pw/PWEventIds.h"

namespace {

std::atomic<long> g_live{0};
std::atomic<DWORD> g_nextId{1};
constexpr int kMaxOwnerChain = 64;


struct AnchorFlags {
  bool left = false, top = false, right = false, bottom = false, hcenter = false, vcenter = false;
};

AnchorFlags ParseAnchor(const std::u16string& text) {
  AnchorFlags f;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"|, ", start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string word = text.substr(start, end - start);
    if (word == u"left") f.left = true;
    if (word == u"top") f.top = true;
    if (word == u"right") f.right = true;
    if (word == u"bottom") f.bottom = true;
    if (word == u"hcenter") f.hcenter = true;
    if (word == u"vcenter") f.vcenter = true;
    if (word == u"fill") f.left = f.top = f.right = f.bottom = true;
    start = end + 1;
  }
  return f;
}

// Places one axis: position and length inside a client length.
void PlaceAxis(bool nearSide, bool farSide, bool center, int32_t client, int32_t marginNear,
               int32_t marginFar, int32_t askedPos, int32_t askedLen, int32_t* pos, int32_t* len) {
  if (nearSide && farSide) {
    *pos = marginNear;
    *len = std::max(0, client - marginNear - marginFar);
  } else if (farSide) {
    *len = askedLen;
    *pos = client - marginFar - askedLen;
  } else if (center) {
    *len = askedLen;
    *pos = (client - askedLen) / 2 + marginNear - marginFar;
  } else {
    *len = askedLen;
    *pos = marginNear + askedPos;
  }
}

}  // namespace

bool PWIsSet(const std::u16string& v) { return v == u"1" || v == u"true"; }

bool PWParseInts(const std::u16string& text, int32_t* values, size_t count) {
  size_t n = 0;
  size_t start = 0;
  while (start <= text.size() && n < count) {
    size_t end = text.find(u',', start);
    if (end == std::u16string::npos) end = text.size();
    std::string part = CKWStringW(text.substr(start, end - start)).ToUtf8();
    try {
      size_t used = 0;
      values[n++] = static_cast<int32_t>(std::stol(part, &used));
    } catch (...) {
      return false;
    }
    start = end + 1;
    if (end == text.size()) break;
  }
  return n == count && start > text.size();
}

bool PWParseColor(const std::u16string& text, DWORD* argb) {
  std::string s = CKWStringW(text).ToUtf8();
  if (s.rfind("#", 0) == 0)
    s = s.substr(1);
  else if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0)
    s = s.substr(2);
  else
    return false;
  if (s.size() != 6 && s.size() != 8) return false;
  if (s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  DWORD v = static_cast<DWORD>(std::stoul(s, nullptr, 16));
  *argb = s.size() == 6 ? (0xFF000000u | v) : v;
  return true;
}

CPWElement::CPWElement(DWORD kind) : id_(g_nextId.fetch_add(1)), kind_(kind) {
  g_live.fetch_add(1);
  Util::Data::CreateKWData(&attributes_);
}

CPWElement::~CPWElement() {
  PWFocus::Forget(this);
  PWForgetDropTarget(this);
  for (Child& c : children_) c.core->parent_ = nullptr;
  g_live.fetch_sub(1);
}

long CPWElement::LiveCount() { return g_live.load(); }

HRESULT CPWElement::InternalQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto give = [&](auto* p) {
    *ppv = p;
    p->AddRef();
    return S_OK;
  };
  if (riid == KW_IID(IUnknown) || riid == KW_IID(IPWElement)) return give(static_cast<IPWElement*>(this));
  if (riid == KW_IID(IPWFrame)) return give(static_cast<IPWFrame*>(this));
  if (riid == KW_IID(IPWFrameAux)) return give(static_cast<IPWFrameAux*>(this));
  if (riid == KW_IID(IPWEventSource)) return give(static_cast<IPWEventSource*>(this));
  if (riid == KW_IID(IPWEventOwner)) return give(static_cast<IPWEventOwner*>(this));
  if (riid == KW_IID(IPWElementEvents)) return give(static_cast<IPWElementEvents*>(this));
  return E_NOINTERFACE;
}

CPWElement* CPWElement::FromElement(IUnknown* element) {
  if (!element) return nullptr;
  CKWComPtr<IPWElement> e;
  if (FAILED(element->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&e))) || !e)
    return nullptr;
  void* core = nullptr;
  if (FAILED(e->GetFrameworkCore(&core))) return nullptr;
  return static_cast<CPWElement*>(core);
}

CKWComPtr<IUnknown> CPWElement::Outer() {
  return CKWComPtr<IUnknown>(outer_ ? outer_ : static_cast<IUnknown*>(static_cast<IPWElement*>(this)));
}
CKWComPtr<IPWFrame> CPWElement::OuterFrame() {
  CKWComPtr<IPWFrame> f;
  if (outer_) outer_->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&f));
  if (!f) f = static_cast<IPWFrame*>(this);
  return f;
}
CKWComPtr<IPWElement> CPWElement::OuterElement() {
  CKWComPtr<IPWElement> e;
  if (outer_) outer_->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&e));
  if (!e) e = static_cast<IPWElement*>(this);
  return e;
}

CPWElement* CPWElement::WindowCore() {
  for (CPWElement* p = this; p; p = p->parent_)
    if (p->WindowHandle()) return p;
  return nullptr;
}

PWPoint CPWElement::OffsetInWindow() {
  PWPoint o{};
  for (CPWElement* p = this; p && p->parent_; p = p->parent_) {
    o.x += p->rect_.left;
    o.y += p->rect_.top;
    o.y -= p->parent_->ChildScrollOffset();
  }
  return o;
}

// ---- IPWElement ----
HRESULT CPWElement::GetElementId(DWORD* id) {
  return PWGive(id, id_);
}
HRESULT CPWElement::GetKind(DWORD* kind) {
  return PWGive(kind, kind_);
}
HRESULT CPWElement::SetName(const char16_t* name) {
  name_ = name ? name : u"";
  return S_OK;
}
HRESULT CPWElement::GetName(CKWStringW* name) {
  return PWGive(name, name_);
}
HRESULT CPWElement::AddDestroyListener(IPWDestroyListener* listener) {
  if (!listener) return E_INVALIDARG;
  if (destroyed_) return E_FAIL;
  for (auto& l : destroyListeners_)
    if (l.get() == listener) return S_FALSE;
  destroyListeners_.emplace_back(listener);
  return S_OK;
}
HRESULT CPWElement::RemoveDestroyListener(IPWDestroyListener* listener) {
  auto it = std::find_if(destroyListeners_.begin(), destroyListeners_.end(),
                         [&](const CKWComPtr<IPWDestroyListener>& l) { return l.get() == listener; });
  if (it == destroyListeners_.end()) return S_FALSE;
  destroyListeners_.erase(it);
  return S_OK;
}
HRESULT CPWElement::GetFrameworkCore(void** core) {
  return PWGive(core, this);
}

// ---- life ----
HRESULT CPWElement::OnCreate(IKWData* attributes, IKWData* /*data*/) {
  if (!created_) OnFirstCreate();
  created_ = true;
  if (attributes) return SetAttributes(attributes);
  return S_OK;
}

void CPWElement::NotifyGone() {
  CKWComPtr<IPWElement> me = OuterElement();
  std::vector<CKWComPtr<IPWDestroyListener>> listeners;
  listeners.swap(destroyListeners_);
  for (auto& l : listeners) l->OnElementGone(me);
}

HRESULT CPWElement::FinalDestroy() {
  if (finalDestroyed_) return S_FALSE;
  finalDestroyed_ = true;
  destroyed_ = true;
  NotifyGone();
  eventSinks_.clear();
  messageSinks_.clear();
  PWFocus::Forget(this);
  OnFinalDestroy();
  return S_OK;
}

HRESULT CPWElement::Destroy() {
  if (destroyed_ || destroying_) return S_FALSE;
  destroying_ = true;
  CKWComPtr<IUnknown> keep = Outer();
  std::vector<Child> children = children_;
  for (Child& c : children) {
    CKWComPtr<IPWFrame> f;
    c.holder->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&f));
    if (f) f->Destroy();
  }
  // FinalDestroy does the rest, whether a wrapper overrides it or not.
  OuterFrame()->FinalDestroy();
  if (!finalDestroyed_) FinalDestroy();
  if (parent_) parent_->Detach(this);
  children_.clear();
  return S_OK;
}

HRESULT CPWElement::IsValid(BOOL* valid) {
  return PWGive(valid, destroyed_ ? FALSE : TRUE);
}

HRESULT CPWElement::SetOuter(IUnknown* outer) {
  outer_ = outer;
  return S_OK;
}
HRESULT CPWElement::GetOuter(IUnknown** outer) {
  return PWGive(outer, Outer().Detach());
}

// ---- attributes ----
void CPWElement::ApplyAttribute(const std::string& key, const std::u16string& value) {
  int32_t v[4] = {0, 0, 0, 0};
  DWORD color = 0;
  if (ApplyKindAttribute(key, value)) return;
  if (key == "name") {
    name_ = value;
  } else if (key == "pos" && PWParseInts(value, v, 4)) {
    askedPos_ = {v[0], v[1]};
    askedSize_ = {v[2], v[3]};
  } else if (key == "size" && PWParseInts(value, v, 2)) {
    askedSize_ = {v[0], v[1]};
  } else if (key == "margin" && PWParseInts(value, v, 4)) {
    margins_ = {v[0], v[1], v[2], v[3]};
  } else if (key == "padding" && PWParseInts(value, v, 4)) {
    paddings_ = {v[0], v[1], v[2], v[3]};
  } else if (key == "limits" && PWParseInts(value, v, 2)) {
    splitMin_ = v[0];
    splitMax_ = v[1];
  } else if (key == "anchor") {
    anchor_ = value;
  } else if (key == "hidden") {
    hidden_ = PWIsSet(value);
  } else if (key == "enabled") {
    enabled_ = PWIsSet(value);
  } else if (key == "autolayout") {
    autoLayout_ = PWIsSet(value);
  } else if (key == "text") {
    text_ = value;
  } else if (key == "color" && PWParseColor(value, &color)) {
    textColor_ = color;
  } else if (key == "border" && PWParseColor(value, &color)) {
    borderColor_ = color;
  } else if (key == "background") {
    background_ = value;
  } else if (key == "style" && PWParseInts(value, v, 1)) {
    style_ = static_cast<DWORD>(v[0]);
  }
}

HRESULT CPWElement::SetAttributes(IKWData* attributes) {
  if (!attributes) return E_INVALIDARG;
  for (size_t i = 0; i < attributes->GetCount(); ++i) {
    std::string key = attributes->GetKeyAt(i);
    CKWStringW value = attributes->GetString(key.c_str());
    attributes_->SetString(key.c_str(), value);
    ApplyAttribute(key, value.str());
  }
  OnAskedPosChanged();
  OnAttributesApplied();
  RequestLayout();
  return S_OK;
}

HRESULT CPWElement::GetAttribute(const char* key, CKWStringW* value) {
  if (!key || !value) return E_POINTER;
  if (!attributes_->HasField(key)) return E_FAIL;
  *value = attributes_->GetString(key);
  return S_OK;
}

HRESULT CPWElement::SetStyle(DWORD style) {
  style_ = style;
  return S_OK;
}
HRESULT CPWElement::GetStyle(DWORD* style) {
  return PWGive(style, style_);
}
HRESULT CPWElement::SetText(const char16_t* text) {
  text_ = text ? text : u"";
  if (autoLayout_) RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetText(CKWStringW* text) {
  return PWGive(text, text_);
}
HRESULT CPWElement::SetTextColor(DWORD argb) {
  textColor_ = argb;
  return S_OK;
}
HRESULT CPWElement::GetTextColor(DWORD* argb) {
  return PWGive(argb, textColor_);
}
HRESULT CPWElement::SetBackground(const char16_t* picture) {
  background_ = picture ? picture : u"";
  return S_OK;
}
HRESULT CPWElement::GetBackground(CKWStringW* picture) {
  return PWGive(picture, background_);
}
HRESULT CPWElement::GetDescriptionText(CKWStringW* text) { return GetText(text); }
HRESULT CPWElement::GetAccessibleRole(DWORD* role) { return PWGive(role, AccessibleRole()); }
HRESULT CPWElement::GetAccessibleName(CKWStringW* name) {
  if (!name) return E_POINTER;
  CKWComPtr<IPWFrame> outer = OuterFrame();
  return outer->GetDescriptionText(name);
}

// ---- update brackets ----
HRESULT CPWElement::BeginUpdate() {
  ++updateDepth_;
  return S_OK;
}
HRESULT CPWElement::PrepareUpdate() { return updateDepth_ > 0 ? S_OK : S_FALSE; }
HRESULT CPWElement::EndUpdate() {
  if (updateDepth_ == 0) return S_FALSE;
  if (--updateDepth_ == 0 && layoutDirty_) {
    layoutDirty_ = false;
    RequestLayout();
  }
  return S_OK;
}
HRESULT CPWElement::IsInUpdate(BOOL* inUpdate) {
  return PWGive(inUpdate, updateDepth_ > 0 ? TRUE : FALSE);
}
HRESULT CPWElement::IsUpdating(BOOL* updating) { return IsInUpdate(updating); }

void CPWElement::RequestLayout() {
  CPWElement* bracket = nullptr;
  CPWElement* root = this;
  for (CPWElement* p = this; p; p = p->parent_) {
    if (p->updateDepth_ > 0) bracket = p;
    root = p;
  }
  if (bracket) {
    bracket->layoutDirty_ = true;
    return;
  }
  root->Layout();
}

// ---- tree ----
HRESULT CPWElement::GetParent(IPWFrame** parent) {
  if (!parent) return E_POINTER;
  if (!parent_) return E_FAIL;
  *parent = parent_->OuterFrame().Detach();
  return S_OK;
}
HRESULT CPWElement::GetChildCount(DWORD* count) {
  return PWGive(count, static_cast<DWORD>(children_.size()));
}
HRESULT CPWElement::GetChild(DWORD index, IPWFrame** child) {
  if (!child) return E_POINTER;
  if (index >= children_.size()) return E_INVALIDARG;
  *child = children_[index].core->OuterFrame().Detach();
  return S_OK;
}

HRESULT CPWElement::Insert(IPWFrame* child, size_t index) {
  CPWElement* core = FromElement(child);
  if (!core || core == this || destroyed_) return E_INVALIDARG;
  for (CPWElement* p = this; p; p = p->parent_)
    if (p == core) return E_INVALIDARG;  // a cycle
  CKWComPtr<IUnknown> holder = core->Outer();
  if (core->parent_) core->parent_->Detach(core);
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), Child{holder, core});
  core->parent_ = this;
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::AddChild(IPWFrame* child) { return Insert(child, children_.size()); }
HRESULT CPWElement::InsertChild(IPWFrame* child, DWORD index) { return Insert(child, index); }

size_t CPWElement::IndexOf(const CPWElement* child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].core == child) return i;
  return children_.size();
}

void CPWElement::Detach(CPWElement* child) {
  // A parent that is being destroyed lets all its children go at once when they are done; one
  // search and one layout per child would make taking down a long list quadratic.
  if (destroying_) {
    child->parent_ = nullptr;
    return;
  }
  size_t i = IndexOf(child);
  if (i == children_.size()) return;
  CKWComPtr<IUnknown> keep = children_[i].holder;  // released after the list is consistent
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
  child->parent_ = nullptr;
  RequestLayout();
}

HRESULT CPWElement::RemoveChild(IPWFrame* child) {
  CPWElement* core = FromElement(child);
  if (!core || core->parent_ != this) return E_INVALIDARG;
  Detach(core);
  return S_OK;
}
HRESULT CPWElement::MoveChild(IPWFrame* child, DWORD index) {
  CPWElement* core = FromElement(child);
  if (!core || core->parent_ != this) return E_INVALIDARG;
  size_t from = IndexOf(core);
  Child c = children_[from];
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(from));
  size_t to = std::min<size_t>(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(to), c);
  RequestLayout();
  return S_OK;
}

HRESULT CPWElement::FindChild(const char16_t* name, IPWElement** child) {
  if (!name || !child) return E_POINTER;
  for (Child& c : children_) {
    if (c.core->name_ == name) {
      *child = c.core->OuterElement().Detach();
      return S_OK;
    }
    if (SUCCEEDED(c.core->FindChild(name, child))) return S_OK;
  }
  return E_FAIL;
}

HRESULT CPWElement::GetRootFrame(IPWFrame** root) {
  if (!root) return E_POINTER;
  CPWElement* p = this;
  while (p->parent_) p = p->parent_;
  *root = p->OuterFrame().Detach();
  return S_OK;
}

// ---- state ----
HRESULT CPWElement::SetHidden(BOOL hidden) {
  bool h = hidden != FALSE;
  if (h == hidden_) return S_OK;
  hidden_ = h;
  RequestLayout();
  RaiseSimple(h ? kPWEventHidden : kPWEventShown, 0);
  return S_OK;
}
HRESULT CPWElement::IsHidden(BOOL* hidden) {
  return PWGive(hidden, hidden_ ? TRUE : FALSE);
}
HRESULT CPWElement::IsVisible(BOOL* visible) {
  if (!visible) return E_POINTER;
  bool v = true;
  for (CPWElement* p = this; p; p = p->parent_)
    if (p->hidden_) v = false;
  *visible = v ? TRUE : FALSE;
  return S_OK;
}
HRESULT CPWElement::SetEnabled(BOOL enabled) {
  enabled_ = enabled != FALSE;
  return S_OK;
}
HRESULT CPWElement::IsEnabled(BOOL* enabled) {
  if (!enabled) return E_POINTER;
  bool e = true;
  for (CPWElement* p = this; p; p = p->parent_)
    if (!p->enabled_) e = false;
  *enabled = e ? TRUE : FALSE;
  return S_OK;
}
HRESULT CPWElement::SetFocus() {
  if (destroyed_) return E_FAIL;
  CPWElement* old = PWFocus::Get();
  if (old == this) return S_OK;
  PWFocus::Set(this);
  if (old) old->RaiseSimple(kPWEventBlur, 0);
  RaiseSimple(kPWEventFocus, 0);
  return S_OK;
}
HRESULT CPWElement::HasFocus(BOOL* focus) {
  return PWGive(focus, PWFocus::Get() == this ? TRUE : FALSE);
}

// ---- geometry ----
HRESULT CPWElement::SetRect(PWRect rc) {
  askedPos_ = {rc.left, rc.top};
  askedSize_ = {rc.Width(), rc.Height()};
  OnAskedPosChanged();
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetRect(PWRect* rc) {
  return PWGive(rc, rect_);
}
HRESULT CPWElement::SetPos(int32_t x, int32_t y) {
  askedPos_ = {x, y};
  OnAskedPosChanged();
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::SetSize(int32_t cx, int32_t cy) {
  askedSize_ = {std::max(0, cx), std::max(0, cy)};
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetSize(PWSize* size) {
  return PWGive(size, PWSize{rect_.Width(), rect_.Height()});
}
HRESULT CPWElement::GetClientRect(PWRect* rc) {
  if (!rc) return E_POINTER;
  *rc = {paddings_.left, paddings_.top, std::max(paddings_.left, rect_.Width() - paddings_.right),
         std::max(paddings_.top, rect_.Height() - paddings_.bottom)};
  return S_OK;
}
HRESULT CPWElement::GetScreenRect(PWRect* rc) {
  if (!rc) return E_POINTER;
  CPWElement* root = this;
  while (root->parent_) root = root->parent_;
  PWPoint o = OffsetInWindow();
  int32_t x = root->rect_.left + o.x;
  int32_t y = root->rect_.top + o.y;
  *rc = {x, y, x + rect_.Width(), y + rect_.Height()};
  return S_OK;
}
HRESULT CPWElement::SetMargins(PWRect margins) {
  margins_ = margins;
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetMargins(PWRect* margins) {
  return PWGive(margins, margins_);
}
HRESULT CPWElement::SetPaddings(PWRect paddings) {
  paddings_ = paddings;
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetPaddings(PWRect* paddings) {
  return PWGive(paddings, paddings_);
}
HRESULT CPWElement::SetAnchor(const char16_t* anchor) {
  anchor_ = anchor ? anchor : u"";
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetAnchor(CKWStringW* anchor) {
  return PWGive(anchor, anchor_);
}
HRESULT CPWElement::SetSplitLimits(int32_t minSize, int32_t maxSize) {
  if (minSize < 0 || (maxSize > 0 && maxSize < minSize)) return E_INVALIDARG;
  splitMin_ = minSize;
  splitMax_ = maxSize;
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetSplitLimits(int32_t* minSize, int32_t* maxSize) {
  if (!minSize || !maxSize) return E_POINTER;
  *minSize = splitMin_;
  *maxSize = splitMax_;
  return S_OK;
}
HRESULT CPWElement::SetAutoLayout(BOOL autoLayout) {
  autoLayout_ = autoLayout != FALSE;
  RequestLayout();
  return S_OK;
}

PWSize CPWElement::MeasureContent() const {
  PWSize s{};
  const std::u16string measured = MeasuredText();
  const std::u16string* text = &measured;
  if (!text->empty()) {
    int32_t lines = 1, longest = 0, current = 0;
    for (char16_t c : *text) {
      if (c == u'\n') {
        ++lines;
        current = 0;
      } else {
        longest = std::max(longest, ++current);
      }
    }
    s = {longest * kPWCharWidth, lines * kPWLineHeight};
  }
  for (const Child& c : children_) {
    if (c.core->hidden_) continue;
    s.cx = std::max(s.cx, c.core->rect_.right + c.core->margins_.right + paddings_.right);
    s.cy = std::max(s.cy, c.core->rect_.bottom + c.core->margins_.bottom + paddings_.bottom);
  }
  return s;
}

HRESULT CPWElement::GetDesiredSize(PWSize* size) {
  return PWGive(size, MeasureContent());
}

void CPWElement::PlaceChild(CPWElement* child, const PWRect& client) {
  AnchorFlags a = ParseAnchor(child->anchor_);
  PWSize wanted = child->askedSize_;
  if (child->autoLayout_ && child->children_.empty()) wanted = child->MeasureContent();
  int32_t x = 0, y = 0, w = 0, h = 0;
  PlaceAxis(a.left, a.right, a.hcenter, client.Width(), child->margins_.left, child->margins_.right,
            child->askedPos_.x, wanted.cx, &x, &w);
  PlaceAxis(a.top, a.bottom, a.vcenter, client.Height(), child->margins_.top, child->margins_.bottom,
            child->askedPos_.y, wanted.cy, &y, &h);
  if (child->splitMax_ > 0) w = std::clamp(w, child->splitMin_, child->splitMax_);
  else w = std::max(w, child->splitMin_);
  child->rect_ = {client.left + x, client.top + y, client.left + x + w, client.top + y + h};
}

void CPWElement::LayoutChildren() {
  PWRect client{};
  GetClientRect(&client);
  for (Child& c : children_) {
    PlaceChild(c.core, client);
    c.core->Layout();
  }
}

HRESULT CPWElement::Layout() {
  if (!parent_) {
    PWPoint origin = TopOrigin();
    rect_ = {origin.x, origin.y, origin.x + askedSize_.cx, origin.y + askedSize_.cy};
  }
  ++layoutCount_;
  PWSize before{rect_.Width(), rect_.Height()};
  LayoutChildren();
  if (autoLayout_ && !children_.empty()) {
    // A container that takes its height from its children.
    PWSize content = MeasureContent();
    rect_.bottom = rect_.top + content.cy;
  }
  if (before.cx != rect_.Width() || before.cy != rect_.Height()) RaiseSimple(kPWEventSizeChanged, 0);
  return S_OK;
}

// ---- painting and hit testing ----
void CPWElement::PaintContent(IPWCanvas* canvas, PWRect rc) {
  if (!text_.empty()) canvas->DrawText(rc, text_.c_str(), textColor_);
}

PWRect CPWElement::WindowRect() {
  PWPoint o = OffsetInWindow();
  return PWRect{o.x, o.y, o.x + rect_.Width(), o.y + rect_.Height()};
}

bool CPWElement::InViewports(const PWRect& rc) {
  for (CPWElement* p = parent_; p; p = p->parent_) {
    if (!p->ClipsChildren()) continue;
    // Viewports scroll vertically: what matters is whether the rows meet.
    const PWRect view = p->WindowRect();
    const bool meets = rc.top < view.bottom && (rc.bottom > view.top || (rc.Height() == 0 && rc.top >= view.top));
    if (!meets) return false;
  }
  return true;
}

void CPWElement::PaintChildren(IPWCanvas* canvas) {
  std::vector<Child> children = children_;
  for (Child& c : children) {
    CKWComPtr<IPWFrame> f;
    c.holder->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&f));
    if (f) f->Paint(canvas);
  }
}

HRESULT CPWElement::Paint(IPWCanvas* canvas) {
  if (!canvas) return E_POINTER;
  if (hidden_ || destroyed_) return S_FALSE;
  PWRect rc = WindowRect();
  // What lies outside a viewport is neither painted nor told of a paint.
  if (!InViewports(rc)) return S_FALSE;
  CKWComPtr<IUnknown> keep = Outer();
  RaiseSimple(kPWEventPaint, 0);
  if (destroyed_ || hidden_) return S_FALSE;
  canvas->SetCurrentElement(name_.c_str());
  if (!background_.empty()) canvas->DrawPicture(rc, background_.c_str());
  if (borderColor_) canvas->FillRect(rc, borderColor_);
  PaintContent(canvas, rc);
  PaintChildren(canvas);
  return S_OK;
}

HRESULT CPWElement::HitTest(PWPoint pt, IPWElement** element) {
  if (!element) return E_POINTER;
  if (hidden_ || pt.x < 0 || pt.y < 0 || pt.x >= rect_.Width() || pt.y >= rect_.Height()) return E_FAIL;
  int32_t scroll = ChildScrollOffset();
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    CPWElement* c = it->core;
    PWPoint local{pt.x - c->rect_.left, pt.y + scroll - c->rect_.top};
    if (SUCCEEDED(c->HitTest(local, element))) return S_OK;
  }
  *element = OuterElement().Detach();
  return S_OK;
}

// ---- events ----
void CPWElement::DeliverToSinks(IPWElement* sender, PWEventArgs* args, bool own) {
  if (own) {
    std::vector<CKWComPtr<IPWElementEventSink>> sinks;
    for (auto& s : eventSinks_)
      if (s.first == args->id) sinks.push_back(s.second);
    for (auto& s : sinks) s->OnElementEvent(args->id, sender, args);
  }
  std::vector<CKWComPtr<IPWMessageSink>> sinks = messageSinks_;
  DWORD senderId = 0;
  if (sender) sender->GetElementId(&senderId);
  for (auto& s : sinks) s->OnMessage(senderId, args, 0, 0, 0);
}

HRESULT CPWElement::OnEvent(IPWElement* sender, PWEventArgs* args) {
  if (!args) return E_POINTER;
  CKWComPtr<IPWElement> me = OuterElement();
  DeliverToSinks(sender, args, sender == me.get());
  return S_OK;
}

HRESULT CPWElement::RaiseEvent(PWEventArgs* args) {
  if (!args) return E_POINTER;
  if (destroyed_) return E_FAIL;
  CKWComPtr<IUnknown> keep = Outer();
  CKWComPtr<IPWElement> me = OuterElement();
  PrepareEvent(args);
  OuterFrame()->OnEvent(me, args);
  if (!args->handled && !destroyed_) DefaultAction(args);
  if (!args->handled && !destroyed_) {
    CKWComPtr<IPWEventOwner> owner;
    keep->QueryInterface(KW_IID(IPWEventOwner), reinterpret_cast<void**>(&owner));
    BOOL handled = FALSE;
    if (owner) owner->FireOwnerEvent(args->id, me, args, args->data, &handled);
  }
  return S_OK;
}

HRESULT CPWElement::RaiseSimple(DWORD id, DWORD param) {
  if (destroyed_) return S_FALSE;
  PWEventArgs args;
  args.id = id;
  args.param = param;
  CKWComPtr<IUnknown> keep = Outer();
  CKWComPtr<IPWElement> me = OuterElement();
  return OuterFrame()->OnEvent(me, &args);
}

HRESULT CPWElement::FireOwnerEvent(DWORD id, IPWElement* sender, PWEventArgs* args, IKWData* data,
                                   BOOL* handled) {
  PWEventArgs local;
  if (!args) {
    local.id = id;
    local.data = data;
    args = &local;
  }
  CKWComPtr<IPWElement> from(sender ? sender : OuterElement().get());
  // A top window's owner is its owner window.
  CPWElement* ownerCore = parent_ ? parent_ : TopOwner();
  // Owner windows may own each other in a ring; the walk stops after as many steps as any real
  // chain of owners could need.
  static int depth = 0;
  if (!ownerCore || ownerCore == this || depth >= kMaxOwnerChain) {
    if (handled) *handled = args->handled;
    return S_FALSE;
  }
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } guard;
  CKWComPtr<IUnknown> owner = ownerCore->Outer();
  CKWComPtr<IPWFrame> ownerFrame = ownerCore->OuterFrame();
  ownerFrame->OnEvent(from, args);
  if (!args->handled) {
    CKWComPtr<IPWEventOwner> next;
    owner->QueryInterface(KW_IID(IPWEventOwner), reinterpret_cast<void**>(&next));
    BOOL h = FALSE;
    if (next) next->FireOwnerEvent(id, from, args, data, &h);
  }
  if (handled) *handled = args->handled;
  return S_OK;
}

HRESULT CPWElement::AdviseMessageSink(IPWMessageSink* sink) {
  if (!sink) return E_INVALIDARG;
  if (destroyed_) return E_FAIL;
  for (auto& s : messageSinks_)
    if (s.get() == sink) return S_FALSE;
  messageSinks_.emplace_back(sink);
  return S_OK;
}
HRESULT CPWElement::UnadviseMessageSink(IPWMessageSink* sink) {
  auto it = std::find_if(messageSinks_.begin(), messageSinks_.end(),
                         [&](const CKWComPtr<IPWMessageSink>& s) { return s.get() == sink; });
  if (it == messageSinks_.end()) return S_FALSE;
  messageSinks_.erase(it);
  return S_OK;
}
HRESULT CPWElement::AdviseEvent(DWORD id, IPWElementEventSink* sink) {
  if (!sink) return E_INVALIDARG;
  if (destroyed_) return E_FAIL;
  for (auto& s : eventSinks_)
    if (s.first == id && s.second.get() == sink) return S_FALSE;
  eventSinks_.emplace_back(id, CKWComPtr<IPWElementEventSink>(sink));
  return S_OK;
}
HRESULT CPWElement::UnadviseEvent(DWORD id, IPWElementEventSink* sink) {
  auto it = std::find_if(eventSinks_.begin(), eventSinks_.end(),
                         [&](const auto& s) { return s.first == id && s.second.get() == sink; });
  if (it == eventSinks_.end()) return S_FALSE;
  eventSinks_.erase(it);
  return S_OK;
}
HRESULT CPWElement::UnadviseAllEvents(IPWElementEventSink* sink) {
  std::erase_if(eventSinks_, [&](const auto& s) { return s.second.get() == sink; });
  return S_OK;
}

// ---- registries ----
namespace {
std::map<DWORD, CPWElement*>& Windows() {
  static std::map<DWORD, CPWElement*> windows;
  return windows;
}
DWORD g_nextHwnd = 0x00010010;
CPWElement* g_focus = nullptr;
}  // namespace

namespace PWWindowRegistry {
DWORD Add(CPWElement* window) {
  DWORD h = g_nextHwnd;
  g_nextHwnd += 4;
  Windows()[h] = window;
  return h;
}
void Remove(DWORD hwnd) { Windows().erase(hwnd); }
CPWElement* Find(DWORD hwnd) {
  auto it = Windows().find(hwnd);
  return it == Windows().end() ? nullptr : it->second;
}
}  // namespace PWWindowRegistry

namespace PWFocus {
CPWElement* Get() { return g_focus; }
void Set(CPWElement* element) { g_focus = element; }
void Forget(CPWElement* element) {
  if (g_focus == element) g_focus = nullptr;
}
}  // namespace PWFocus

std::vector<DWORD> PWWindowHandles() {
  std::vector<DWORD> handles;
  for (auto& w : Windows()) handles.push_back(w.first);
  return handles;
}

HRESULT CPWElement::GetHWND(DWORD* hwnd) {
  if (!hwnd) return E_POINTER;
  CPWElement* w = WindowCore();
  if (!w) return E_FAIL;
  *hwnd = w->WindowHandle();
  return S_OK;
}
