// The element core: identity, life, attributes, the tree of children and state.
#include <algorithm>
#include <atomic>

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWDragDrop.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWFocusOrder.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWGive.h"
#include "client/pw/PWEventIds.h"

namespace {

std::atomic<long> g_live{0};
// Ids start at 1 and are shared by all kinds, so two elements differ in id until the counter
// wraps.
std::atomic<DWORD> g_nextId{1};
}  // namespace

CPWElement::CPWElement(DWORD kind) : id_(g_nextId.fetch_add(1)), kind_(kind) { g_live.fetch_add(1); }

CPWElement::~CPWElement() {
  // Focus, focus order and drop targets are looked up by raw pointer, and FinalDestroy may not
  // have run, so each must let go of this element here.
  PWFocus::Forget(this);
  PWForgetFocusOrder(this);
  PWForgetDropTarget(this);
  // A child that someone else still references outlives this object and must not keep a pointer to
  // it.
  for (Child& c : children_) c.core->parent_ = nullptr;
  g_live.fetch_sub(1);
}

long CPWElement::LiveCount() { return g_live.load(); }

// Subclasses try their own interfaces first and then come here. IUnknown is answered through
// IPWElement, so repeated queries on the core give the same identity pointer.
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

// Gets from any interface of an element, or of a wrapper around it, to the core object. The result
// carries no reference: it is good for as long as the caller keeps the element alive.
CPWElement* CPWElement::FromElement(IUnknown* element) {
  if (!element) return nullptr;
  CKWComPtr<IPWElement> e;
  if (FAILED(element->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&e))) || !e)
    return nullptr;
  void* core = nullptr;
  if (FAILED(e->GetFrameworkCore(&core))) return nullptr;
  return static_cast<CPWElement*>(core);
}

// The identity to hand out and to hold: the wrapper when one is set, otherwise the core itself.
CKWComPtr<IUnknown> CPWElement::Outer() {
  return CKWComPtr<IUnknown>(outer_ ? outer_ : static_cast<IUnknown*>(static_cast<IPWElement*>(this)));
}
CKWComPtr<IPWFrame> CPWElement::OuterFrame() {
  CKWComPtr<IPWFrame> f;
  if (outer_) outer_->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&f));
  // A wrapper that does not answer for the interface is bypassed in favour of the core.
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
  // The search starts at the element itself, so a window's own core finds itself.
  for (CPWElement* p = this; p; p = p->parent_)
    if (p->WindowHandle()) return p;
  return nullptr;
}

// Adds up the positions below the root, less each parent's scroll. An item at top 30 in a list at
// top 40 scrolled by 100 lands at 30 - 100 + 40 = -30. The root's own position is left out, as the
// result is relative to it.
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
  // The listeners have been told by then, so a new one would wait for a call that does not come.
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
  // Runs on the first create and before the attributes, so that parts a subclass builds there
  // exist when the attributes arrive.
  if (!created_) OnFirstCreate();
  created_ = true;
  if (attributes) return SetAttributes(attributes);
  return S_OK;
}

void CPWElement::NotifyGone() {
  CKWComPtr<IPWElement> me = OuterElement();
  std::vector<CKWComPtr<IPWDestroyListener>> listeners;
  // Swapped out first, so a listener may add or remove listeners during its call without upsetting
  // the loop.
  listeners.swap(destroyListeners_);
  for (auto& l : listeners) l->OnElementGone(me);
}

HRESULT CPWElement::FinalDestroy() {
  if (finalDestroyed_) return S_FALSE;
  // Both flags are set before anyone is told: a nested call returns at once, and a listener that
  // asks IsValid gets FALSE.
  finalDestroyed_ = true;
  destroyed_ = true;
  NotifyGone();
  // The sinks are dropped after the listeners have run, which also breaks reference rings between
  // an element and its sinks.
  eventSinks_.clear();
  messageSinks_.clear();
  PWFocus::Forget(this);
  // The subclass hook comes last, when the event sinks are already gone.
  OnFinalDestroy();
  return S_OK;
}

// Takes the tree down from the leaves: the children first, then this element, then its place in
// the parent. A second or nested call returns S_FALSE.
HRESULT CPWElement::Destroy() {
  if (destroyed_ || destroying_) return S_FALSE;
  destroying_ = true;
  // The parent's list may hold the last reference, and Detach below gives it up.
  CKWComPtr<IUnknown> keep = Outer();
  // Walks a copy, which also holds references, because handlers that run on the way may change the
  // list.
  std::vector<Child> children = children_;
  for (Child& c : children) {
    CKWComPtr<IPWFrame> f;
    // Asked of the holder and not the core, so a wrapper's own Destroy gets its turn.
    c.holder->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&f));
    if (f) f->Destroy();
  }
  // FinalDestroy does the rest, whether a wrapper overrides it or not.
  OuterFrame()->FinalDestroy();
  // A wrapper's FinalDestroy may not pass the call on; the core's part must run all the same.
  if (!finalDestroyed_) FinalDestroy();
  // Done after the final step, so destroy listeners can still reach the parent.
  if (parent_) parent_->Detach(this);
  children_.clear();
  return S_OK;
}

HRESULT CPWElement::IsValid(BOOL* valid) {
  return PWGive(valid, destroyed_ ? FALSE : TRUE);
}

// From here on the core hands out this object in its place, to parents, listeners and callers
// alike.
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
  // The subclass goes first and can take over a common key. Below, a value that fails to parse
  // matches no other branch and leaves its field as it was.
  if (ApplyKindAttribute(key, value)) return;
  if (key == "name") {
    name_ = value;
  } else if (key == "pos" && PWParseInts(value, v, 4)) {
    // "pos" takes four numbers, the position and then the size; "size" changes the last two alone.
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
  } else if (key == "layout") {
    // A name other than "hsplit" or "fill" gives the anchor layout.
    childLayout_ = value == u"hsplit" ? ChildLayout::kSplit : value == u"fill" ? ChildLayout::kFill : ChildLayout::kAnchors;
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
  // Made with the first attributes: most elements (a list's rows) are never given any.
  if (!attributes_ && (FAILED(Util::Data::CreateKWData(&attributes_)) || !attributes_)) return E_OUTOFMEMORY;
  // Named styles go in first, so an attribute given directly overrides the same key from a style.
  ApplyNamedStyles(attributes);
  for (size_t i = 0; i < attributes->GetCount(); ++i) {
    std::string key = attributes->GetKeyAt(i);
    CKWStringW value = attributes->GetString(key.c_str());
    // Stored whether or not ApplyAttribute knows the key, so GetAttribute can return keys that
    // mean nothing to the element.
    attributes_->SetString(key.c_str(), value);
    ApplyAttribute(key, value.str());
  }
  // The hooks run once, after the whole set is in place, so they see the final values and not a
  // mixture.
  OnAskedPosChanged();
  OnAttributesApplied();
  RequestLayout();
  return S_OK;
}

void CPWElement::ApplyNamedStyles(IKWData* attributes) {
  CKWComPtr<IKWData> named;
  // Attributes without usable named styles are no error; the direct ones still apply.
  if (FAILED(PWNamedAttributes(nullptr, attributes, &named)) || !named) return;
  for (size_t i = 0; i < named->GetCount(); ++i) {
    const std::string key = named->GetKeyAt(i);
    const CKWStringW value = named->GetString(key.c_str());
    attributes_->SetString(key.c_str(), value);
    ApplyAttribute(key, value.str());
  }
}

// Answers what was last given as an attribute, not the present state: a later SetText does not
// change the stored "text".
HRESULT CPWElement::GetAttribute(const char* key, CKWStringW* value) {
  if (!key || !value) return E_POINTER;
  if (!attributes_ || !attributes_->HasField(key)) return E_FAIL;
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
  // The text matters to the layout when the element sizes itself by it; otherwise no new layout is
  // asked for.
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
  // Asked through the wrapper, so one that overrides GetDescriptionText also decides the
  // accessible name.
  CKWComPtr<IPWFrame> outer = OuterFrame();
  return outer->GetDescriptionText(name);
}

// ---- tree ----
HRESULT CPWElement::GetParent(IPWFrame** parent) {
  if (!parent) return E_POINTER;
  // The root of a tree has no parent and gets E_FAIL.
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
  // Taken before the child leaves its old parent, whose list may hold the last reference.
  CKWComPtr<IUnknown> holder = core->Outer();
  if (core->parent_) core->parent_->Detach(core);
  // Clamped after the detach, which may have shortened this same list. Adding the first of 3
  // children again comes in with index 3, finds 2 left and goes to the end.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), Child{holder, core});
  childrenInOrder_ = false;
  core->parent_ = this;
  core->indexHint_ = index;
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::AddChild(IPWFrame* child) { return Insert(child, children_.size()); }
HRESULT CPWElement::InsertChild(IPWFrame* child, DWORD index) { return Insert(child, index); }

// Searches outward from the place where the child was last seen, which is quick when the list has
// changed little. With 6 children and hint 4 it tries 4, 5, 3, 2, 1, 0. A hit renews the hint; a
// miss returns the child count.
size_t CPWElement::IndexOf(const CPWElement* child) const {
  const size_t n = children_.size();
  if (n == 0) return 0;
  const size_t hint = std::min(child->indexHint_, n - 1);
  // Goes on until both sides have run out, so a stale hint costs time but does not miss a child.
  for (size_t d = 0; d <= hint || hint + d < n; ++d) {
    if (hint + d < n && children_[hint + d].core == child) return child->indexHint_ = hint + d;
    if (d <= hint && children_[hint - d].core == child) return child->indexHint_ = hint - d;
  }
  return n;
}

void CPWElement::Detach(CPWElement* child) {
  // A parent that is being destroyed lets all its children go at once when they are done; one
  // search and one layout per child would make taking down a long list quadratic.
  if (destroying_) {
    // The reference stays in the list until Destroy clears it.
    child->parent_ = nullptr;
    return;
  }
  size_t i = IndexOf(child);
  if (i == children_.size()) return;
  CKWComPtr<IUnknown> keep = children_[i].holder;  // released after the list is consistent
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
  childrenInOrder_ = false;
  child->parent_ = nullptr;
  RequestLayout();
}

HRESULT CPWElement::RemoveChild(IPWFrame* child) {
  CPWElement* core = FromElement(child);
  if (!core || core->parent_ != this) return E_INVALIDARG;
  // Takes the child out without destroying it; it lives on if someone else holds a reference.
  Detach(core);
  return S_OK;
}
HRESULT CPWElement::MoveChild(IPWFrame* child, DWORD index) {
  CPWElement* core = FromElement(child);
  if (!core || core->parent_ != this) return E_INVALIDARG;
  size_t from = IndexOf(core);
  // The copy holds a reference while the child is out of the list.
  Child c = children_[from];
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(from));
  childrenInOrder_ = false;
  // The index counts the list without the child: moving A to 1 in A, B, C gives B, A, C.
  size_t to = std::min<size_t>(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(to), c);
  core->indexHint_ = to;
  RequestLayout();
  return S_OK;
}

// Searches depth first: a child, then everything below it, then the next sibling. The first match
// wins, and the element itself is not tested.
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
  // An element without a parent is its own root.
  CPWElement* p = this;
  while (p->parent_) p = p->parent_;
  *root = p->OuterFrame().Detach();
  return S_OK;
}

// ---- state ----
HRESULT CPWElement::SetHidden(BOOL hidden) {
  bool h = hidden != FALSE;
  // Setting the same state again causes neither a layout nor an event.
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
  // One hidden ancestor is enough to make the element invisible, although its own flag stays
  // clear; IsHidden reports that flag alone.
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
  // Works like visibility: a disabled ancestor disables the whole branch below it.
  for (CPWElement* p = this; p; p = p->parent_)
    if (!p->enabled_) e = false;
  *enabled = e ? TRUE : FALSE;
  return S_OK;
}
HRESULT CPWElement::SetFocus() {
  if (destroyed_) return E_FAIL;
  CPWElement* old = PWFocus::Get();
  if (old == this) return S_OK;
  // The focus moves before either event, so a blur handler that asks already sees the new owner.
  // Blur goes out before focus.
  PWFocus::Set(this);
  if (old) old->RaiseSimple(kPWEventBlur, 0);
  RaiseSimple(kPWEventFocus, 0);
  return S_OK;
}
HRESULT CPWElement::HasFocus(BOOL* focus) {
  return PWGive(focus, PWFocus::Get() == this ? TRUE : FALSE);
}

HRESULT CPWElement::GetHWND(DWORD* hwnd) {
  if (!hwnd) return E_POINTER;
  CPWElement* w = WindowCore();
  // An element outside a window's tree has no handle to give.
  if (!w) return E_FAIL;
  *hwnd = w->WindowHandle();
  return S_OK;
}
