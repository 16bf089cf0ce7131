// The element interfaces of the GUI framework: identity, frame, events and the canvas they paint
// into. Every framework element implements all of them; module classes wrap an inner element and
// forward what they do not override. The framework hands out the outermost wrapper of an element
// wherever it returns one (children, parents, event senders).
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"
#include "client/pw/PWTypes.h"

struct IPWElement;
struct IPWFrame;
struct IPWCanvas;
struct PWDragInfo;

// What an element event carries. Handlers may set `handled` (the event then goes no further) and
// `result`; the controls' own events carry a tree in `data` that handlers write back into.
struct PWEventArgs {
  DWORD id = 0;  // first word: the Ex maps select handlers by it
  PWPoint pt{};  // in the client coordinates of the element that raised it
  DWORD key = 0;
  DWORD modifiers = 0;
  int32_t wheel = 0;
  DWORD param = 0;
  BOOL handled = FALSE;
  int64_t result = 0;
  IKWData* data = nullptr;
  const char16_t* text = nullptr;
  // A tree entry the event is about (the entry under the point, the entry to draw).
  DWORD item = 0;
  // Owner draw: the canvas and the rectangle (window client coordinates) to draw into.
  IPWCanvas* canvas = nullptr;
  PWRect rect{};
  // Drag and drop: the drag's state (PWDragDrop.h), for the drag-begin and the drop-target events.
  struct PWDragInfo* drag = nullptr;
  // A close request's immediate-close word: the client is exiting and closes the window at once
  // (IPWWindow::CloseImmediately); nobody is to be asked.
  BOOL immediate = FALSE;
};

// Told when an element is destroyed, before the framework lets it go.
struct IPWDestroyListener : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50001");
  virtual HRESULT OnElementGone(IPWElement* element) = 0;

 protected:
  ~IPWDestroyListener() = default;
};

// The drawing target of Paint. The headless framework records the calls.
struct IPWCanvas : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50002");
  virtual HRESULT FillRect(PWRect rc, DWORD argb) = 0;
  virtual HRESULT DrawText(PWRect rc, const char16_t* text, DWORD argb) = 0;
  virtual HRESULT DrawPicture(PWRect rc, const char16_t* picture) = 0;
  // The element being painted, for the record (no reference kept).
  virtual HRESULT SetCurrentElement(const char16_t* name) = 0;

 protected:
  ~IPWCanvas() = default;
};

// Identity of an element: the pointer of this interface on the outermost object is what event
// maps key by.
struct IPWElement : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50003");
  virtual HRESULT GetElementId(DWORD* id) = 0;
  virtual HRESULT GetKind(DWORD* kind) = 0;
  virtual HRESULT SetName(const char16_t* name) = 0;
  virtual HRESULT GetName(CKWStringW* name) = 0;
  virtual HRESULT AddDestroyListener(IPWDestroyListener* listener) = 0;
  virtual HRESULT RemoveDestroyListener(IPWDestroyListener* listener) = 0;
  // The framework's own object under every wrapper (not counted); for the framework only.
  virtual HRESULT GetFrameworkCore(void** core) = 0;

 protected:
  ~IPWElement() = default;
};

struct IPWFrame : IPWElement {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50004");
  // ---- life ----
  virtual HRESULT OnCreate(IKWData* attributes, IKWData* data) = 0;
  virtual HRESULT FinalDestroy() = 0;
  // Destroys the element and its children (each gets FinalDestroy, listeners are told) and takes
  // it out of its parent.
  virtual HRESULT Destroy() = 0;
  virtual HRESULT IsValid(BOOL* valid) = 0;
  // The outermost wrapper of this element (not counted; null: the element itself).
  virtual HRESULT SetOuter(IUnknown* outer) = 0;
  virtual HRESULT GetOuter(IUnknown** outer) = 0;
  // ---- attributes ----
  virtual HRESULT SetAttributes(IKWData* attributes) = 0;
  virtual HRESULT GetAttribute(const char* key, CKWStringW* value) = 0;
  virtual HRESULT SetStyle(DWORD style) = 0;
  virtual HRESULT GetStyle(DWORD* style) = 0;
  virtual HRESULT SetText(const char16_t* text) = 0;
  virtual HRESULT GetText(CKWStringW* text) = 0;
  virtual HRESULT SetTextColor(DWORD argb) = 0;
  virtual HRESULT GetTextColor(DWORD* argb) = 0;
  virtual HRESULT SetBackground(const char16_t* picture) = 0;
  virtual HRESULT GetBackground(CKWStringW* picture) = 0;
  virtual HRESULT GetDescriptionText(CKWStringW* text) = 0;
  // ---- update brackets: changes inside are laid out once, when the outermost closes ----
  virtual HRESULT BeginUpdate() = 0;
  virtual HRESULT PrepareUpdate() = 0;
  virtual HRESULT EndUpdate() = 0;
  virtual HRESULT IsInUpdate(BOOL* inUpdate) = 0;
  virtual HRESULT IsUpdating(BOOL* updating) = 0;
  // ---- tree ----
  virtual HRESULT GetParent(IPWFrame** parent) = 0;
  virtual HRESULT GetChildCount(DWORD* count) = 0;
  virtual HRESULT GetChild(DWORD index, IPWFrame** child) = 0;
  virtual HRESULT AddChild(IPWFrame* child) = 0;
  virtual HRESULT InsertChild(IPWFrame* child, DWORD index) = 0;
  virtual HRESULT RemoveChild(IPWFrame* child) = 0;
  virtual HRESULT MoveChild(IPWFrame* child, DWORD index) = 0;
  // Depth-first search below this element by name; the first match in child order.
  virtual HRESULT FindChild(const char16_t* name, IPWElement** child) = 0;
  virtual HRESULT GetRootFrame(IPWFrame** root) = 0;
  // ---- state ----
  virtual HRESULT SetHidden(BOOL hidden) = 0;
  virtual HRESULT IsHidden(BOOL* hidden) = 0;
  // Not hidden, nor any ancestor.
  virtual HRESULT IsVisible(BOOL* visible) = 0;
  virtual HRESULT SetEnabled(BOOL enabled) = 0;
  virtual HRESULT IsEnabled(BOOL* enabled) = 0;
  virtual HRESULT SetFocus() = 0;
  virtual HRESULT HasFocus(BOOL* focus) = 0;
  // ---- geometry: the frame rectangle is relative to the parent's client area ----
  virtual HRESULT SetRect(PWRect rc) = 0;
  virtual HRESULT GetRect(PWRect* rc) = 0;
  virtual HRESULT SetPos(int32_t x, int32_t y) = 0;
  virtual HRESULT SetSize(int32_t cx, int32_t cy) = 0;
  virtual HRESULT GetSize(PWSize* size) = 0;
  // The rectangle in which children are laid out: (0, 0, width, height) less the paddings.
  virtual HRESULT GetClientRect(PWRect* rc) = 0;
  virtual HRESULT GetScreenRect(PWRect* rc) = 0;
  virtual HRESULT SetMargins(PWRect margins) = 0;
  virtual HRESULT GetMargins(PWRect* margins) = 0;
  virtual HRESULT SetPaddings(PWRect paddings) = 0;
  virtual HRESULT GetPaddings(PWRect* paddings) = 0;
  // "left", "top", "right", "bottom", "hcenter", "vcenter", "fill", joined by "|" or ",".
  virtual HRESULT SetAnchor(const char16_t* anchor) = 0;
  virtual HRESULT GetAnchor(CKWStringW* anchor) = 0;
  virtual HRESULT SetSplitLimits(int32_t minSize, int32_t maxSize) = 0;
  virtual HRESULT GetSplitLimits(int32_t* minSize, int32_t* maxSize) = 0;
  // Whether the element takes its size from its content (text measured, children's extent).
  virtual HRESULT SetAutoLayout(BOOL autoLayout) = 0;
  virtual HRESULT Layout() = 0;
  // The size the content needs.
  virtual HRESULT GetDesiredSize(PWSize* size) = 0;
  // ---- painting and hit testing ----
  virtual HRESULT Paint(IPWCanvas* canvas) = 0;
  // The deepest visible element under a point of this element's client area.
  virtual HRESULT HitTest(PWPoint pt, IPWElement** element) = 0;
  // ---- window ----
  // The 32-bit handle of the window that holds this element; E_FAIL outside every window.
  virtual HRESULT GetHWND(DWORD* hwnd) = 0;
  // ---- events ----
  // The element's hook: every event of this element, or of a child (sender), reaches the
  // outermost object here first. The framework's own answer delivers it to the sinks.
  virtual HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) = 0;
  // Raises an event of this element: the hook, then (unless handled) the owner.
  virtual HRESULT RaiseEvent(PWEventArgs* args) = 0;

 protected:
  ~IPWFrame() = default;
};

// The second framework interface of an element: its text for assistive readers.
struct IPWFrameAux : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50005");
  virtual HRESULT GetAccessibleName(CKWStringW* name) = 0;
  // The element's role for assistive readers (the accessibility roles: 46 a combo box, 42 an
  // edit, 43 a push button, 10 a client area for the rest).
  virtual HRESULT GetAccessibleRole(DWORD* role) = 0;

 protected:
  ~IPWFrameAux() = default;
};

// A sink that receives every message of an element; the first word of the message data is its id.
struct IPWMessageSink : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50006");
  virtual HRESULT OnMessage(DWORD elementId, PWEventArgs* message, DWORD p1, DWORD p2, DWORD p3) = 0;

 protected:
  ~IPWMessageSink() = default;
};

struct IPWEventSource : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50007");
  virtual HRESULT AdviseMessageSink(IPWMessageSink* sink) = 0;
  virtual HRESULT UnadviseMessageSink(IPWMessageSink* sink) = 0;

 protected:
  ~IPWEventSource() = default;
};

struct IPWEventOwner : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50008");
  // Tells this element's owner (its parent; for a top window, its owner window) of an event; the
  // owner's hook sees it, then the owner's owner, until one handles it. `args` may be null: a plain event with that id is made.
  virtual HRESULT FireOwnerEvent(DWORD id, IPWElement* sender, PWEventArgs* args, IKWData* data,
                                 BOOL* handled) = 0;

 protected:
  ~IPWEventOwner() = default;
};

// A sink advised for single event ids of one element.
struct IPWElementEventSink : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50009");
  virtual HRESULT OnElementEvent(DWORD id, IPWElement* sender, PWEventArgs* args) = 0;

 protected:
  ~IPWElementEventSink() = default;
};

struct IPWElementEvents : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F5000A");
  // A sink advised twice for one id is called once.
  virtual HRESULT AdviseEvent(DWORD id, IPWElementEventSink* sink) = 0;
  // S_FALSE when the sink was not advised for the id.
  virtual HRESULT UnadviseEvent(DWORD id, IPWElementEventSink* sink) = 0;
  virtual HRESULT UnadviseAllEvents(IPWElementEventSink* sink) = 0;

 protected:
  ~IPWElementEvents() = default;
};
