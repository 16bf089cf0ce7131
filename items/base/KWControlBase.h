// The wrapper base of every visible class: the class holds an inner framework object of its
// base interface, tells it the wrapper is its outer object, overrides a few operations and
// forwards every other one, unchanged, to it. Without an inner object a forwarded operation
// answers E_FAIL; the secondary framework interfaces are forwarded by querying the inner object
// for them (E_FAIL when it lacks one, S_FALSE for the second interface).
//
// A concrete class derives from CKWControlBase<> (or CKWControlBase<IItsInterface, IInner>),
// lists KW_CONTROL_BASE_ENTRIES() in its interface map and overrides what it needs, calling the
// base's OnCreate, SetAttributes and FinalDestroy from its own.
#pragma once

#include <type_traits>

#include "client/pw/IPWElement.h"
#include "client/pw/PWFramework.h"
#include "items/base/KWControlHelpers.h"

// Answers, in this order: IPWElement (the identity, also IUnknown), IPWFrame, the class's main
// interface chain is added by the class itself, then the secondary framework interfaces.
#define KW_CONTROL_BASE_ENTRIES()             \
  KW_INTERFACE_ENTRY(IPWElement)              \
  KW_INTERFACE_ENTRY(IPWFrame)                \
  KW_INTERFACE_ENTRY(IPWFrameAux)             \
  KW_INTERFACE_ENTRY(IPWEventSource)          \
  KW_INTERFACE_ENTRY(IPWEventOwner)           \
  KW_INTERFACE_ENTRY(IPWElementEvents)

// The forwarders of the element and frame operations (TMain extends IPWFrame; the inner object
// is a TInner, which extends IPWFrame too).
template <class TMain, class TInner>
class CKWFrameForwarder : public TMain,
                          public IPWFrameAux,
                          public IPWEventSource,
                          public IPWEventOwner,
                          public IPWElementEvents {
  static_assert(std::is_base_of_v<IPWFrame, TMain> && std::is_base_of_v<IPWFrame, TInner>,
                "a control forwards frame operations");

 public:
  CKWFrameForwarder() = default;
  CKWFrameForwarder(const CKWFrameForwarder&) = delete;
  CKWFrameForwarder& operator=(const CKWFrameForwarder&) = delete;
  virtual ~CKWFrameForwarder() {
    // The inner object keeps its outer without a reference; it must not outlive the pointer.
    if (inner_) inner_->SetOuter(nullptr);
  }

  // ---- element and frame operations ----
  HRESULT GetElementId(DWORD* id) override { return Forward(&IPWElement::GetElementId, id); }
  HRESULT GetKind(DWORD* kind) override { return Forward(&IPWElement::GetKind, kind); }
  HRESULT SetName(const char16_t* name) override { return Forward(&IPWElement::SetName, name); }
  HRESULT GetName(CKWStringW* name) override { return Forward(&IPWElement::GetName, name); }
  HRESULT AddDestroyListener(IPWDestroyListener* listener) override { return Forward(&IPWElement::AddDestroyListener, listener); }
  HRESULT RemoveDestroyListener(IPWDestroyListener* listener) override { return Forward(&IPWElement::RemoveDestroyListener, listener); }
  HRESULT GetFrameworkCore(void** core) override { return Forward(&IPWElement::GetFrameworkCore, core); }
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override { return Forward(&IPWFrame::OnCreate, attributes, data); }
  HRESULT FinalDestroy() override { return Forward(&IPWFrame::FinalDestroy); }
  HRESULT Destroy() override { return Forward(&IPWFrame::Destroy); }
  HRESULT IsValid(BOOL* valid) override { return Forward(&IPWFrame::IsValid, valid); }
  HRESULT SetOuter(IUnknown* outer) override { return Forward(&IPWFrame::SetOuter, outer); }
  HRESULT GetOuter(IUnknown** outer) override { return Forward(&IPWFrame::GetOuter, outer); }
  HRESULT SetAttributes(IKWData* attributes) override { return Forward(&IPWFrame::SetAttributes, attributes); }
  HRESULT GetAttribute(const char* key, CKWStringW* value) override { return Forward(&IPWFrame::GetAttribute, key, value); }
  HRESULT SetStyle(DWORD style) override { return Forward(&IPWFrame::SetStyle, style); }
  HRESULT GetStyle(DWORD* style) override { return Forward(&IPWFrame::GetStyle, style); }
  HRESULT SetText(const char16_t* text) override { return Forward(&IPWFrame::SetText, text); }
  HRESULT GetText(CKWStringW* text) override { return Forward(&IPWFrame::GetText, text); }
  HRESULT SetTextColor(DWORD argb) override { return Forward(&IPWFrame::SetTextColor, argb); }
  HRESULT GetTextColor(DWORD* argb) override { return Forward(&IPWFrame::GetTextColor, argb); }
  HRESULT SetBackground(const char16_t* picture) override { return Forward(&IPWFrame::SetBackground, picture); }
  HRESULT GetBackground(CKWStringW* picture) override { return Forward(&IPWFrame::GetBackground, picture); }
  HRESULT GetDescriptionText(CKWStringW* text) override { return Forward(&IPWFrame::GetDescriptionText, text); }
  HRESULT BeginUpdate() override { return Forward(&IPWFrame::BeginUpdate); }
  HRESULT PrepareUpdate() override { return Forward(&IPWFrame::PrepareUpdate); }
  HRESULT EndUpdate() override { return Forward(&IPWFrame::EndUpdate); }
  HRESULT IsInUpdate(BOOL* inUpdate) override { return Forward(&IPWFrame::IsInUpdate, inUpdate); }
  HRESULT IsUpdating(BOOL* updating) override { return Forward(&IPWFrame::IsUpdating, updating); }
  HRESULT GetParent(IPWFrame** parent) override { return Forward(&IPWFrame::GetParent, parent); }
  HRESULT GetChildCount(DWORD* count) override { return Forward(&IPWFrame::GetChildCount, count); }
  HRESULT GetChild(DWORD index, IPWFrame** child) override { return Forward(&IPWFrame::GetChild, index, child); }
  HRESULT AddChild(IPWFrame* child) override { return Forward(&IPWFrame::AddChild, child); }
  HRESULT InsertChild(IPWFrame* child, DWORD index) override { return Forward(&IPWFrame::InsertChild, child, index); }
  HRESULT RemoveChild(IPWFrame* child) override { return Forward(&IPWFrame::RemoveChild, child); }
  HRESULT MoveChild(IPWFrame* child, DWORD index) override { return Forward(&IPWFrame::MoveChild, child, index); }
  HRESULT FindChild(const char16_t* name, IPWElement** child) override { return Forward(&IPWFrame::FindChild, name, child); }
  HRESULT GetRootFrame(IPWFrame** root) override { return Forward(&IPWFrame::GetRootFrame, root); }
  HRESULT SetHidden(BOOL hidden) override { return Forward(&IPWFrame::SetHidden, hidden); }
  HRESULT IsHidden(BOOL* hidden) override { return Forward(&IPWFrame::IsHidden, hidden); }
  HRESULT IsVisible(BOOL* visible) override { return Forward(&IPWFrame::IsVisible, visible); }
  HRESULT SetEnabled(BOOL enabled) override { return Forward(&IPWFrame::SetEnabled, enabled); }
  HRESULT IsEnabled(BOOL* enabled) override { return Forward(&IPWFrame::IsEnabled, enabled); }
  HRESULT SetFocus() override { return Forward(&IPWFrame::SetFocus); }
  HRESULT HasFocus(BOOL* focus) override { return Forward(&IPWFrame::HasFocus, focus); }
  HRESULT SetRect(PWRect rc) override { return Forward(&IPWFrame::SetRect, rc); }
  HRESULT GetRect(PWRect* rc) override { return Forward(&IPWFrame::GetRect, rc); }
  HRESULT SetPos(int32_t x, int32_t y) override { return Forward(&IPWFrame::SetPos, x, y); }
  HRESULT SetSize(int32_t cx, int32_t cy) override { return Forward(&IPWFrame::SetSize, cx, cy); }
  HRESULT GetSize(PWSize* size) override { return Forward(&IPWFrame::GetSize, size); }
  HRESULT GetClientRect(PWRect* rc) override { return Forward(&IPWFrame::GetClientRect, rc); }
  HRESULT GetScreenRect(PWRect* rc) override { return Forward(&IPWFrame::GetScreenRect, rc); }
  HRESULT SetMargins(PWRect margins) override { return Forward(&IPWFrame::SetMargins, margins); }
  HRESULT GetMargins(PWRect* margins) override { return Forward(&IPWFrame::GetMargins, margins); }
  HRESULT SetPaddings(PWRect paddings) override { return Forward(&IPWFrame::SetPaddings, paddings); }
  HRESULT GetPaddings(PWRect* paddings) override { return Forward(&IPWFrame::GetPaddings, paddings); }
  HRESULT SetAnchor(const char16_t* anchor) override { return Forward(&IPWFrame::SetAnchor, anchor); }
  HRESULT GetAnchor(CKWStringW* anchor) override { return Forward(&IPWFrame::GetAnchor, anchor); }
  HRESULT SetSplitLimits(int32_t minSize, int32_t maxSize) override { return Forward(&IPWFrame::SetSplitLimits, minSize, maxSize); }
  HRESULT GetSplitLimits(int32_t* minSize, int32_t* maxSize) override { return Forward(&IPWFrame::GetSplitLimits, minSize, maxSize); }
  HRESULT SetAutoLayout(BOOL autoLayout) override { return Forward(&IPWFrame::SetAutoLayout, autoLayout); }
  HRESULT Layout() override { return Forward(&IPWFrame::Layout); }
  HRESULT GetDesiredSize(PWSize* size) override { return Forward(&IPWFrame::GetDesiredSize, size); }
  HRESULT Paint(IPWCanvas* canvas) override { return Forward(&IPWFrame::Paint, canvas); }
  HRESULT HitTest(PWPoint pt, IPWElement** element) override { return Forward(&IPWFrame::HitTest, pt, element); }
  HRESULT GetHWND(DWORD* hwnd) override { return Forward(&IPWFrame::GetHWND, hwnd); }
  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override { return Forward(&IPWFrame::OnEvent, sender, args); }
  HRESULT RaiseEvent(PWEventArgs* args) override { return Forward(&IPWFrame::RaiseEvent, args); }

  // ---- the second interface ----
  HRESULT GetAccessibleName(CKWStringW* name) override {
    return ForwardSecondary<IPWFrameAux>(S_FALSE, &IPWFrameAux::GetAccessibleName, name);
  }
  HRESULT GetAccessibleRole(DWORD* role) override {
    return ForwardSecondary<IPWFrameAux>(S_FALSE, &IPWFrameAux::GetAccessibleRole, role);
  }
  // ---- IPWEventSource ----
  HRESULT AdviseMessageSink(IPWMessageSink* sink) override {
    return ForwardSecondary<IPWEventSource>(E_FAIL, &IPWEventSource::AdviseMessageSink, sink);
  }
  HRESULT UnadviseMessageSink(IPWMessageSink* sink) override {
    return ForwardSecondary<IPWEventSource>(E_FAIL, &IPWEventSource::UnadviseMessageSink, sink);
  }
  // ---- IPWEventOwner: raises an event to the owner element ----
  HRESULT FireOwnerEvent(DWORD id, IPWElement* sender, PWEventArgs* args, IKWData* data,
                         BOOL* handled) override {
    return ForwardSecondary<IPWEventOwner>(E_FAIL, &IPWEventOwner::FireOwnerEvent, id, sender, args,
                                           data, handled);
  }
  // ---- IPWElementEvents ----
  HRESULT AdviseEvent(DWORD id, IPWElementEventSink* sink) override {
    return ForwardSecondary<IPWElementEvents>(E_FAIL, &IPWElementEvents::AdviseEvent, id, sink);
  }
  HRESULT UnadviseEvent(DWORD id, IPWElementEventSink* sink) override {
    return ForwardSecondary<IPWElementEvents>(E_FAIL, &IPWElementEvents::UnadviseEvent, id, sink);
  }
  HRESULT UnadviseAllEvents(IPWElementEventSink* sink) override {
    return ForwardSecondary<IPWElementEvents>(E_FAIL, &IPWElementEvents::UnadviseAllEvents, sink);
  }

  // The forwarder of the set-attributes operation and of the remove-child operation, by the
  // names the classes call them.
  HRESULT ForwardSlot14(IKWData* attributes) { return Forward(&IPWFrame::SetAttributes, attributes); }
  HRESULT ForwardSlot20(IPWFrame* child) { return Forward(&IPWFrame::RemoveChild, child); }
  // Passes an event of this element on to its owner element.
  HRESULT FireElementEvent(DWORD id, PWEventArgs* args, IKWData* data) {
    BOOL handled = FALSE;
    return FireOwnerEvent(id, static_cast<IPWElement*>(this), args, data, &handled);
  }

  TInner* Inner() const { return inner_.get(); }

 protected:
  template <class B, class... P, class... A>
  HRESULT Forward(HRESULT (B::*op)(P...), A&&... args) {
    static_assert(std::is_base_of_v<B, TInner>, "not an operation of the inner object");
    if (!inner_) return E_FAIL;
    return (static_cast<B*>(inner_.get())->*op)(std::forward<A>(args)...);
  }
  template <class I, class... P, class... A>
  HRESULT ForwardSecondary(HRESULT failure, HRESULT (I::*op)(P...), A&&... args) {
    if (!inner_) return failure;
    CKWComPtr<I> other;
    if (FAILED(inner_->QueryInterface(KW_IID(I), reinterpret_cast<void**>(&other))) || !other) return failure;
    return (other.get()->*op)(std::forward<A>(args)...);
  }

  CKWComPtr<TInner> inner_;
};

// Controls, items and views: the inner object is created by its interface id (an IPWFrame for
// controls; the registered row or base view for items and views).
template <class TMain = IPWFrame, class TInner = IPWFrame>
class CKWControlBase : public CKWFrameForwarder<TMain, TInner> {
 public:
  CKWControlBase() {
    CreateInnerObject(&this->inner_);
    // Through the class's own forwarder: E_FAIL and nothing else without an inner object.
    this->SetOuter(static_cast<IPWElement*>(this));
  }
};

// Windows: the inner object is a framework window; the window operations are forwarded too.
template <class TMain = IPWWindow>
class CKWWindowForwarder : public CKWFrameForwarder<TMain, IPWWindow> {
 public:
  // ---- window operations ----
  HRESULT Popup(DWORD ownerHwnd, PWPoint screenPt) override { return this->Forward(&IPWWindow::Popup, ownerHwnd, screenPt); }
  HRESULT SetOwnerWindow(DWORD ownerHwnd) override { return this->Forward(&IPWWindow::SetOwnerWindow, ownerHwnd); }
  HRESULT GetOwnerWindow(DWORD* ownerHwnd) override { return this->Forward(&IPWWindow::GetOwnerWindow, ownerHwnd); }
  HRESULT SetTopMost(BOOL topMost) override { return this->Forward(&IPWWindow::SetTopMost, topMost); }
  HRESULT SetTitle(const char16_t* title) override { return this->Forward(&IPWWindow::SetTitle, title); }
  HRESULT GetTitle(CKWStringW* title) override { return this->Forward(&IPWWindow::GetTitle, title); }
  HRESULT CenterWindow(DWORD ownerHwnd) override { return this->Forward(&IPWWindow::CenterWindow, ownerHwnd); }
  HRESULT SetPlacement(PWRect screenRect) override { return this->Forward(&IPWWindow::SetPlacement, screenRect); }
  HRESULT GetPlacement(PWRect* screenRect) override { return this->Forward(&IPWWindow::GetPlacement, screenRect); }
  HRESULT Show() override { return this->Forward(&IPWWindow::Show); }
  HRESULT Hide() override { return this->Forward(&IPWWindow::Hide); }
  HRESULT Restore() override { return this->Forward(&IPWWindow::Restore); }
  HRESULT Maximize() override { return this->Forward(&IPWWindow::Maximize); }
  HRESULT Minimize() override { return this->Forward(&IPWWindow::Minimize); }
  HRESULT GetShowState(DWORD* state) override { return this->Forward(&IPWWindow::GetShowState, state); }
  HRESULT Close(DWORD code) override { return this->Forward(&IPWWindow::Close, code); }
  HRESULT CloseImmediately(DWORD code) override { return this->Forward(&IPWWindow::CloseImmediately, code); }
  HRESULT IsClosed(BOOL* closed) override { return this->Forward(&IPWWindow::IsClosed, closed); }
  HRESULT RunModal(DWORD ownerHwnd, DWORD flags) override { return this->Forward(&IPWWindow::RunModal, ownerHwnd, flags); }
  HRESULT EndModal(DWORD code) override { return this->Forward(&IPWWindow::EndModal, code); }
  HRESULT IsModal(BOOL* modal) override { return this->Forward(&IPWWindow::IsModal, modal); }
  HRESULT Activate() override { return this->Forward(&IPWWindow::Activate); }
  HRESULT IsActive(BOOL* active) override { return this->Forward(&IPWWindow::IsActive, active); }
  // The one window operation that the window-extension interface answers.
  HRESULT SetAlpha(BYTE alpha) override {
    return this->template ForwardSecondary<IPWWindowExt>(E_FAIL, &IPWWindowExt::SetLayeredAlpha, alpha);
  }

  // Runs the window modally over an owner window; the answer is the forwarded one.
  HRESULT ForwardSlot265(DWORD ownerHwnd, DWORD flags) { return this->Forward(&IPWWindow::RunModal, ownerHwnd, flags); }
};
