// Delegates of the group collections' owners: the client's message handler and message observer
// (the group events' delegate is CKWDelegate7 of KWEventDelegates.h).
#pragma once

#include "client/basalt/KWMessageHooks.h"
#include "core/async/KWDelegate.h"
#include "core/async/KWEventDelegates.h"
#include "public/IGroupCollectionEvents.h"

// A delegate with one slot, so owners can bind it with ConnectHandler and unbind it with
// DisconnectHandlers1.
template <class Owner>
class CKWMessageHandlerDelegate final
    : public CKWDelegate<IKWMessageHandler, KWDelegateSlots<&IKWMessageHandler::OnMessage>, Owner> {
  using Base = CKWDelegate<IKWMessageHandler, KWDelegateSlots<&IKWMessageHandler::OnMessage>, Owner>;

 public:
  using Base::Base;
  // Only the handler writes handled; on E_UNEXPECTED or E_NOTIMPL it keeps the caller's value.
  HRESULT OnMessage(DWORD uin, DWORD msg, DWORD value, BOOL* handled) override {
    return this->template Call<0>(uin, msg, value, handled);
  }
};

using KWMessageObserverSlots =
    KWDelegateSlots<&IKWMessageObserver::OnBeforeDispatch, &IKWMessageObserver::OnAfterDispatch,
                    &IKWMessageObserver::OnMessageHandled, &IKWMessageObserver::OnMessageNotHandled,
                    &IKWMessageObserver::OnDispatchReserved>;

// The five operations use slots 0 to 4 in the order of the list. The first three share the
// signature (DWORD, DWORD, DWORD), so a handler bound to the wrong one of them still compiles.
template <class Owner>
class CKWMessageObserverDelegate final : public CKWDelegate<IKWMessageObserver, KWMessageObserverSlots, Owner> {
  using Base = CKWDelegate<IKWMessageObserver, KWMessageObserverSlots, Owner>;

 public:
  using Base::Base;
  HRESULT OnBeforeDispatch(DWORD a, DWORD b, DWORD m) override { return this->template Call<0>(a, b, m); }
  HRESULT OnAfterDispatch(DWORD a, DWORD b, DWORD m) override { return this->template Call<1>(a, b, m); }
  HRESULT OnMessageHandled(DWORD a, DWORD b, DWORD m) override { return this->template Call<2>(a, b, m); }
  // r is an argument passed on to the handler; the value returned is the handler's own result, or
  // the delegate's error code.
  HRESULT OnMessageNotHandled(DWORD a, DWORD b, DWORD m, BOOL f, HRESULT r) override {
    return this->template Call<3>(a, b, m, f, r);
  }
  HRESULT OnDispatchReserved() override { return this->template Call<4>(); }
};

template <class D>
void DisconnectHandlers7(const CKWComPtr<D>& holder) {
  // Only the number of slots is checked, not the interface, so another delegate with seven
  // handlers would pass too.
  static_assert(D::kHandlers == 7, "not a seven-handler delegate");
  DisconnectHandlers(holder);
}
template <class D>
void DisconnectHandlers5(const CKWComPtr<D>& holder) {
  // Unbinding leaves the owner pointer in place: later calls answer E_NOTIMPL, and E_UNEXPECTED
  // only after ReleaseDelegate.
  static_assert(D::kHandlers == 5, "not a five-handler delegate");
  DisconnectHandlers(holder);
}
