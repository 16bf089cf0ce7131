// The delegates the extension manager hands the client: the three-operation command delegate of
// a menu entry (IKWExtensionCallback) and one single-operation delegate per kind of point, whose
// interface id is the point's GUID.
#pragma once

#include "client/services/IKWChatExtensions.h"
#include "core/async/KWDelegate.h"

using KWDispatchSink3Slots = KWDelegateSlots<&IKWExtensionCallback::QueryItem, &IKWExtensionCallback::QueryItemEx,
                                             &IKWExtensionCallback::Invoke>;

// Forwards each interface method to the owner's handler by slot number. The numbers follow the
// order in KWDispatchSink3Slots, so reordering that list means renumbering the Call indexes here.
template <class Owner>
class CKWDispatchSink3 final : public CKWDelegate<IKWExtensionCallback, KWDispatchSink3Slots, Owner> {
  using Base = CKWDelegate<IKWExtensionCallback, KWDispatchSink3Slots, Owner>;

 public:
  using Base::Base;
  HRESULT QueryItem(DWORD a, DWORD b, IKWData* context, IKWData** item) override {
    // The base class depends on Owner, so the template keyword is required; without it the
    // compiler would read the "<" as a comparison.
    return this->template Call<0>(a, b, context, item);
  }
  HRESULT QueryItemEx(DWORD a, DWORD b, DWORD c, IKWData* context, IKWData** item) override {
    return this->template Call<1>(a, b, c, context, item);
  }
  HRESULT Invoke(DWORD a, DWORD phase, IKWData* chosen, IKWData* context) override {
    return this->template Call<2>(a, phase, chosen, context);
  }
};

// Owner is deduced from both arguments, so the holder's delegate type and the owner must name the
// same class.
template <class Owner>
HRESULT CreateDispatchSink3(CKWComPtr<CKWDispatchSink3<Owner>>& holder, Owner* owner) {
  return KWCreateDelegate(holder, owner);
}
template <class D>
void DisconnectHandlers3(const CKWComPtr<D>& holder) {
  // Stops the build when a delegate with another number of handlers is passed, such as one of the
  // single-operation delegates below.
  static_assert(D::kHandlers == 3, "not a three-handler delegate");
  DisconnectHandlers(holder);
}

// One operation means one slot, so the index is 0 here and in the delegates that follow. The base
// constructors are inherited, which leaves creation to the same route as for other delegates.
template <class Owner>
class CKWLinkRouteDelegate final : public CKWDelegate<IKWLinkRouteExt, KWDelegateSlots<&IKWLinkRouteExt::OnLinkRoute>, Owner> {
 public:
  using CKWDelegate<IKWLinkRouteExt, KWDelegateSlots<&IKWLinkRouteExt::OnLinkRoute>, Owner>::CKWDelegate;
  HRESULT OnLinkRoute(CKWStringW name, IKWData* data, DWORD extra) override {
    return this->template Call<0>(name, data, extra);
  }
};

template <class Owner>
class CKWChatLinkDelegate final
    : public CKWDelegate<IKWChatLinkExt, KWDelegateSlots<&IKWChatLinkExt::OnCollectChatLink>, Owner> {
 public:
  using CKWDelegate<IKWChatLinkExt, KWDelegateSlots<&IKWChatLinkExt::OnCollectChatLink>, Owner>::CKWDelegate;
  HRESULT OnCollectChatLink(IKWData* data) override { return this->template Call<0>(data); }
};

// The only delegate here that carries plain coordinates and no data tree or command id.
template <class Owner>
class CKWFirstUseTipsDelegate final
    : public CKWDelegate<IKWFirstUseTipsExt, KWDelegateSlots<&IKWFirstUseTipsExt::OnShowFirstUseTips>, Owner> {
 public:
  using CKWDelegate<IKWFirstUseTipsExt, KWDelegateSlots<&IKWFirstUseTipsExt::OnShowFirstUseTips>,
                    Owner>::CKWDelegate;
  HRESULT OnShowFirstUseTips(int x, int y) override { return this->template Call<0>(x, y); }
};

template <class Owner>
class CKWPanelCommandDelegate final
    : public CKWDelegate<IKWPanelCommandExt, KWDelegateSlots<&IKWPanelCommandExt::OnPanelCommand>, Owner> {
 public:
  using CKWDelegate<IKWPanelCommandExt, KWDelegateSlots<&IKWPanelCommandExt::OnPanelCommand>, Owner>::CKWDelegate;
  // The GUID is passed on as a pointer with no null check at this level, so the owner's handler
  // has to allow for one.
  HRESULT OnPanelCommand(const GUID* command) override { return this->template Call<0>(command); }
};

template <class Owner>
class CKWWebClipDelegate final
    : public CKWDelegate<IKWWebClipExt, KWDelegateSlots<&IKWWebClipExt::OnWebClipCommand>, Owner> {
 public:
  using CKWDelegate<IKWWebClipExt, KWDelegateSlots<&IKWWebClipExt::OnWebClipCommand>, Owner>::CKWDelegate;
  // Both strings have the same type, so swapping them would still compile; keep the order name,
  // second in the call and in the owner's handler.
  HRESULT OnWebClipCommand(CKWStringW name, CKWStringW second, IKWData* data) override {
    return this->template Call<0>(name, second, data);
  }
};
