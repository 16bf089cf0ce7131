// The element core of the framework (private to the framework): tree, attributes, geometry,
// layout, painting, events and the outer-object chain. Each element kind is a class of its own
// derived from it (PWKinds.h); the core reaches what differs through the virtual hooks below.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/pw/IPWElement.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/IPWWindow.h"

// The frame interface of the core is the window's, so that a window is one object; only the
// window kind hands IPWWindow out, and the window slots of other kinds answer E_NOTIMPL.
class CPWElement : public IPWWindow,
                   public IPWFrameAux,
                   public IPWEventSource,
                   public IPWEventOwner,
                   public IPWElementEvents,
                   public CKWObjectRoot {
 public:
  explicit CPWElement(DWORD kind);
  ~CPWElement() override;
  CPWElement(const CPWElement&) = delete;
  CPWElement& operator=(const CPWElement&) = delete;

  // The core's interfaces; a kind answers its own first and calls this for the rest.
  virtual HRESULT InternalQueryInterface(REFIID riid, void** ppv);
  // The framework object under an element or any wrapper of it; null for a foreign object.
  static CPWElement* FromElement(IUnknown* element);
  static long LiveCount();

  // ---- IPWElement ----
  HRESULT GetElementId(DWORD* id) override;
  HRESULT GetKind(DWORD* kind) override;
  HRESULT SetName(const char16_t* name) override;
  HRESULT GetName(CKWStringW* name) override;
  HRESULT AddDestroyListener(IPWDestroyListener* listener) override;
  HRESULT RemoveDestroyListener(IPWDestroyListener* listener) override;
  HRESULT GetFrameworkCore(void** core) override;
  // ---- IPWFrame ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT Destroy() override;
  HRESULT IsValid(BOOL* valid) override;
  HRESULT SetOuter(IUnknown* outer) override;
  HRESULT GetOuter(IUnknown** outer) override;
  HRESULT SetAttributes(IKWData* attributes) override;
  HRESULT GetAttribute(const char* key, CKWStringW* value) override;
  HRESULT SetStyle(DWORD style) override;
  HRESULT GetStyle(DWORD* style) override;
  HRESULT SetText(const char16_t* text) override;
  HRESULT GetText(CKWStringW* text) override;
  HRESULT SetTextColor(DWORD argb) override;
  HRESULT GetTextColor(DWORD* argb) override;
  HRESULT SetBackground(const char16_t* picture) override;
  HRESULT GetBackground(CKWStringW* picture) override;
  HRESULT GetDescriptionText(CKWStringW* text) override;
  HRESULT BeginUpdate() override;
  HRESULT PrepareUpdate() override;
  HRESULT EndUpdate() override;
  HRESULT IsInUpdate(BOOL* inUpdate) override;
  HRESULT IsUpdating(BOOL* updating) override;
  HRESULT GetParent(IPWFrame** parent) override;
  HRESULT GetChildCount(DWORD* count) override;
  HRESULT GetChild(DWORD index, IPWFrame** child) override;
  HRESULT AddChild(IPWFrame* child) override;
  HRESULT InsertChild(IPWFrame* child, DWORD index) override;
  HRESULT RemoveChild(IPWFrame* child) override;
  HRESULT MoveChild(IPWFrame* child, DWORD index) override;
  HRESULT FindChild(const char16_t* name, IPWElement** child) override;
  HRESULT GetRootFrame(IPWFrame** root) override;
  HRESULT SetHidden(BOOL hidden) override;
  HRESULT IsHidden(BOOL* hidden) override;
  HRESULT IsVisible(BOOL* visible) override;
  HRESULT SetEnabled(BOOL enabled) override;
  HRESULT IsEnabled(BOOL* enabled) override;
  HRESULT SetFocus() override;
  HRESULT HasFocus(BOOL* focus) override;
  HRESULT SetRect(PWRect rc) override;
  HRESULT GetRect(PWRect* rc) override;
  HRESULT SetPos(int32_t x, int32_t y) override;
  HRESULT SetSize(int32_t cx, int32_t cy) override;
  HRESULT GetSize(PWSize* size) override;
  HRESULT GetClientRect(PWRect* rc) override;
  HRESULT GetScreenRect(PWRect* rc) override;
  HRESULT SetMargins(PWRect margins) override;
  HRESULT GetMargins(PWRect* margins) override;
  HRESULT SetPaddings(PWRect paddings) override;
  HRESULT GetPaddings(PWRect* paddings) override;
  HRESULT SetAnchor(const char16_t* anchor) override;
  HRESULT GetAnchor(CKWStringW* anchor) override;
  HRESULT SetSplitLimits(int32_t minSize, int32_t maxSize) override;
  HRESULT GetSplitLimits(int32_t* minSize, int32_t* maxSize) override;
  HRESULT SetAutoLayout(BOOL autoLayout) override;
  HRESULT Layout() override;
  HRESULT GetDesiredSize(PWSize* size) override;
  HRESULT Paint(IPWCanvas* canvas) override;
  HRESULT HitTest(PWPoint pt, IPWElement** element) override;
  HRESULT GetHWND(DWORD* hwnd) override;
  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override;
  HRESULT RaiseEvent(PWEventArgs* args) override;
  // ---- IPWWindow: answered by the window kind only ----
  HRESULT Popup(DWORD, PWPoint) override { return E_NOTIMPL; }
  HRESULT SetOwnerWindow(DWORD) override { return E_NOTIMPL; }
  HRESULT GetOwnerWindow(DWORD*) override { return E_NOTIMPL; }
  HRESULT SetTopMost(BOOL) override { return E_NOTIMPL; }
  HRESULT SetAlpha(BYTE) override { return E_NOTIMPL; }
  HRESULT SetTitle(const char16_t*) override { return E_NOTIMPL; }
  HRESULT GetTitle(CKWStringW*) override { return E_NOTIMPL; }
  HRESULT CenterWindow(DWORD) override { return E_NOTIMPL; }
  HRESULT SetPlacement(PWRect) override { return E_NOTIMPL; }
  HRESULT GetPlacement(PWRect*) override { return E_NOTIMPL; }
  HRESULT Show() override { return E_NOTIMPL; }
  HRESULT Hide() override { return E_NOTIMPL; }
  HRESULT Restore() override { return E_NOTIMPL; }
  HRESULT Maximize() override { return E_NOTIMPL; }
  HRESULT Minimize() override { return E_NOTIMPL; }
  HRESULT GetShowState(DWORD*) override { return E_NOTIMPL; }
  HRESULT Close(DWORD) override { return E_NOTIMPL; }
  HRESULT CloseImmediately(DWORD) override { return E_NOTIMPL; }
  HRESULT IsClosed(BOOL*) override { return E_NOTIMPL; }
  HRESULT RunModal(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT EndModal(DWORD) override { return E_NOTIMPL; }
  HRESULT IsModal(BOOL*) override { return E_NOTIMPL; }
  HRESULT Activate() override { return E_NOTIMPL; }
  HRESULT IsActive(BOOL*) override { return E_NOTIMPL; }
  // ---- IPWFrameAux ----
  HRESULT GetAccessibleName(CKWStringW* name) override;
  HRESULT GetAccessibleRole(DWORD* role) override;
  // ---- IPWEventSource ----
  HRESULT AdviseMessageSink(IPWMessageSink* sink) override;
  HRESULT UnadviseMessageSink(IPWMessageSink* sink) override;
  // ---- IPWEventOwner ----
  HRESULT FireOwnerEvent(DWORD id, IPWElement* sender, PWEventArgs* args, IKWData* data,
                         BOOL* handled) override;
  // ---- IPWElementEvents ----
  HRESULT AdviseEvent(DWORD id, IPWElementEventSink* sink) override;
  HRESULT UnadviseEvent(DWORD id, IPWElementEventSink* sink) override;
  HRESULT UnadviseAllEvents(IPWElementEventSink* sink) override;

  // ---- framework-internal ----
  DWORD Kind() const { return kind_; }
  const std::u16string& Name() const { return name_; }
  CPWElement* ParentCore() const { return parent_; }
  DWORD LayoutCount() const { return layoutCount_; }
  const PWRect& FrameRect() const { return rect_; }
  const PWRect& MarginRect() const { return margins_; }
  bool HiddenSelf() const { return hidden_; }
  bool Destroyed() const { return destroyed_; }
  size_t ChildCount() const { return children_.size(); }
  CPWElement* ChildCore(size_t index) const { return children_[index].core; }
  // The child's position (the count of children when it is none): searched outwards from where
  // it was last seen, so that it costs the moves since then, not the length of the list.
  size_t IndexOf(const CPWElement* child) const;
  // The outermost object, counted, as IUnknown / IPWFrame / IPWElement.
  CKWComPtr<IUnknown> Outer();
  CKWComPtr<IPWFrame> OuterFrame();
  CKWComPtr<IPWElement> OuterElement();
  // The window this element lies in (itself for a window), or null.
  CPWElement* WindowCore();
  // The top-left of this element in its window's client coordinates.
  PWPoint OffsetInWindow();
  // The handle of a window element; 0 for every other kind.
  virtual DWORD WindowHandle() const { return 0; }
  // How far the children of this element are scrolled up (a scroll view's position).
  virtual int32_t ChildScrollOffset() const { return 0; }
  // Whether children show only within this element's rectangle (a viewport).
  virtual bool ClipsChildren() const { return false; }
  // The kind's accessibility role.
  virtual DWORD AccessibleRole() const { return kPWRoleClient; }
  // A selection group tells its members whether they are the one selected.
  virtual void OnGroupSelected(bool /*selected*/) {}
  // Raises an event with only an id and a parameter (the hook sees it; no default action).
  HRESULT RaiseSimple(DWORD id, DWORD param);
  // A change that moves things: laid out now, or when the outermost open bracket closes.
  void RequestLayout();

 protected:
  struct Child {
    CKWComPtr<IUnknown> holder;  // the outermost object: the tree owns it
    CPWElement* core;
    // The child's rows as the last layout placed it, beside the pointer, so that a paint searches
    // a long run of children without reaching into each one it passes.
    int32_t top = 0;
    int32_t bottom = 0;
  };

  // ---- hooks of the kinds ----
  // A skin attribute the kind knows; false for the core's own.
  virtual bool ApplyKindAttribute(const std::string& /*key*/, const std::u16string& /*value*/) { return false; }
  // After the attributes of a SetAttributes call are applied.
  virtual void OnAttributesApplied() {}
  // The first OnCreate.
  virtual void OnFirstCreate() {}
  virtual void OnFinalDestroy() {}
  // Before the hook sees an event of this element (a kind may annotate it, e.g. the tree's entry).
  virtual void PrepareEvent(PWEventArgs* /*args*/) {}
  // What the kind does with an event no handler took.
  virtual void DefaultAction(PWEventArgs* /*args*/) {}
  virtual void PaintContent(IPWCanvas* canvas, PWRect rc);
  // The text the content measure reads.
  virtual std::u16string MeasuredText() const { return text_; }
  virtual PWSize MeasureContent() const;
  // The origin of a top element, and the owner of a top element's events.
  virtual PWPoint TopOrigin() const { return askedPos_; }
  virtual CPWElement* TopOwner() const { return nullptr; }
  // The position asked of a top element changed (a window keeps it as its screen position).
  virtual void OnAskedPosChanged() {}
  // Paints the children in order (a kind that paints only some of them overrides it).
  virtual void PaintChildren(IPWCanvas* canvas);
  // The client rectangle of this element in window client coordinates.
  PWRect WindowRect();
  // Whether a rectangle (window client coordinates) meets every viewport above this element.
  bool InViewports(const PWRect& rc);

  HRESULT Insert(IPWFrame* child, size_t index);
  void Detach(CPWElement* child);
  void LayoutChildren();
  // The children a paint may reach: all of them, or when they lie in order inside a viewport,
  // the run that meets it.
  std::pair<size_t, size_t> PaintRange();
  void PlaceChild(CPWElement* child, const PWRect& client);
  void PlaceSplitChildren(const PWRect& client);
  void DeliverToSinks(IPWElement* sender, PWEventArgs* args, bool own);
  // As a user's click does, a left click reaches every panel that holds the clicked element.
  void RaiseClickOnPanels(PWPoint pt);
  void NotifyGone();
  void ApplyAttribute(const std::string& key, const std::u16string& value);
  // The attributes of the skin class and the skin styles the given ones name ("class", "style",
  // "skinstyle"), where the given ones do not set them too.
  void ApplyNamedStyles(IKWData* attributes);

  DWORD id_;
  DWORD kind_;
  std::u16string name_;
  IUnknown* outer_ = nullptr;
  CPWElement* parent_ = nullptr;
  // Where this element stood among its parent's children when last placed or found: inserts and
  // removals before it move it only by their count, so the parent finds it by a short search.
  mutable size_t indexHint_ = 0;
  std::vector<Child> children_;
  CKWComPtr<IKWData> attributes_;

  DWORD style_ = 0;
  std::u16string text_;
  DWORD textColor_ = 0xFF000000u;
  std::u16string background_;
  DWORD borderColor_ = 0;
  bool hidden_ = false;
  bool enabled_ = true;
  bool destroyed_ = false;
  bool finalDestroyed_ = false;
  bool destroying_ = false;
  bool autoLayout_ = false;
  bool created_ = false;

  // What was asked (position, size) and what the layout made of it.
  PWPoint askedPos_{};
  PWSize askedSize_{};
  PWRect rect_{};
  PWRect margins_{};
  PWRect paddings_{};
  std::u16string anchor_;
  // How the children are placed: each by its anchor, side by side ("layout" "hsplit"), or each
  // over the whole client area ("layout" "fill", an area that holds one control).
  enum class ChildLayout { kAnchors, kSplit, kFill };
  ChildLayout childLayout_ = ChildLayout::kAnchors;
  int32_t splitMin_ = 0;
  int32_t splitMax_ = 0;

  int updateDepth_ = 0;
  bool layoutDirty_ = false;
  DWORD layoutCount_ = 0;
  // Set by the last layout when the children lie one under another (tops and bottoms both in
  // child order), so that a paint finds those in a viewport by searching; any change of the
  // children clears it until the next layout.
  bool childrenInOrder_ = false;

  std::vector<CKWComPtr<IPWDestroyListener>> destroyListeners_;
  std::vector<CKWComPtr<IPWMessageSink>> messageSinks_;
  std::vector<std::pair<DWORD, CKWComPtr<IPWElementEventSink>>> eventSinks_;
};

// Answers an interface of `self` for a kind's QueryInterface.
template <class I, class T>
HRESULT PWGiveInterface(T* self, void** ppv) {
  *ppv = static_cast<I*>(self);
  static_cast<I*>(self)->AddRef();
  return S_OK;
}

// Window handles -> window cores (the framework's registry).
namespace PWWindowRegistry {
DWORD Add(CPWElement* window);
void Remove(DWORD hwnd);
CPWElement* Find(DWORD hwnd);
}  // namespace PWWindowRegistry

// The handles of the live windows, oldest first.
std::vector<DWORD> PWWindowHandles();

// The element with the focus (no reference), across windows.
namespace PWFocus {
CPWElement* Get();
void Set(CPWElement* element);
void Forget(CPWElement* element);
}  // namespace PWFocus

struct IPWSkinRoot;
// The attributes of the skin class and styles that `given` names ("class", "style", "skinstyle")
// and does not set itself, the first definition's where two set one; none when it names none.
// The process's skin root when `root` is null.
HRESULT PWNamedAttributes(IPWSkinRoot* root, IKWData* given, IKWData** out);

// Parses "a,b,c,d" into numbers; false when the count differs.
bool PWParseInts(const std::u16string& text, int32_t* values, size_t count);
// "#AARRGGBB", "0xAARRGGBB" or "#RRGGBB" (opaque).
bool PWParseColor(const std::u16string& text, DWORD* argb);
// "1" or "true".
bool PWIsSet(const std::u16string& value);
