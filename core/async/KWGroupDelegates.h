// Delegates of the group collections' owners: the group events (IGroupCollectionEvents, the n-th
// operation calls handler n - 1) and the client's message handler and message observer.
#pragma once

#include "client/basalt/KWMessageHooks.h"
#include "core/async/KWDelegate.h"
#include "module/public/IGroupCollectionEvents.h"

using KWGroupEventSlots =
    KWDelegateSlots<&IGroupCollectionEvents::CloseGroupCollectWnd, &IGroupCollectionEvents::DestroyGroupCollectWnd,
                    &IGroupCollectionEvents::SelectCollectionCategory,
                    &IGroupCollectionEvents::OnSyncServerDataEvent, &IGroupCollectionEvents::OnUpdateListEvent,
                    &IGroupCollectionEvents::OnLoadDataEvent,
                    &IGroupCollectionEvents::OnDelCollectionResultEvent>;

template <class Owner>
class CKWDelegate7 final : public CKWDelegate<IGroupCollectionEvents, KWGroupEventSlots, Owner> {
  using Base = CKWDelegate<IGroupCollectionEvents, KWGroupEventSlots, Owner>;

 public:
  using Base::Base;
  HRESULT CloseGroupCollectWnd() override { return this->template Call<0>(); }
  HRESULT DestroyGroupCollectWnd() override { return this->template Call<1>(); }
  HRESULT SelectCollectionCategory(DWORD c) override { return this->template Call<2>(c); }
  HRESULT OnSyncServerDataEvent(DWORD g, IKWData* p) override { return this->template Call<3>(g, p); }
  HRESULT OnUpdateListEvent(DWORD g, int e, IKWData* p) override { return this->template Call<4>(g, e, p); }
  HRESULT OnLoadDataEvent(DWORD g, int e, IKWData* p) override { return this->template Call<5>(g, e, p); }
  HRESULT OnDelCollectionResultEvent(DWORD g, int b, IKWData* p) override {
    return this->template Call<6>(g, b, p);
  }
};

template <class Owner>
class CKWMessageHandlerDelegate final
    : public CKWDelegate<IKWMessageHandler, KWDelegateSlots<&IKWMessageHandler::OnMessage>, Owner> {
  using Base = CKWDelegate<IKWMessageHandler, KWDelegateSlots<&IKWMessageHandler::OnMessage>, Owner>;

 public:
  using Base::Base;
  HRESULT OnMessage(DWORD uin, DWORD msg, DWORD value, BOOL* handled) override {
    return this->template Call<0>(uin, msg, value, handled);
  }
};

using KWMessageObserverSlots =
    KWDelegateSlots<&IKWMessageObserver::OnBeforeDispatch, &IKWMessageObserver::OnAfterDispatch,
                    &IKWMessageObserver::OnMessageHandled, &IKWMessageObserver::OnMessageNotHandled,
                    &IKWMessageObserver::OnDispatchReserved>;

template <class Owner>
class CKWMessageObserverDelegate final : public CKWDelegate<IKWMessageObserver, KWMessageObserverSlots, Owner> {
  using Base = CKWDelegate<IKWMessageObserver, KWMessageObserverSlots, Owner>;

 public:
  using Base::Base;
  HRESULT OnBeforeDispatch(DWORD a, DWORD b, DWORD m) override { return this->template Call<0>(a, b, m); }
  HRESULT OnAfterDispatch(DWORD a, DWORD b, DWORD m) override { return this->template Call<1>(a, b, m); }
  HRESULT OnMessageHandled(DWORD a, DWORD b, DWORD m) override { return this->template Call<2>(a, b, m); }
  HRESULT OnMessageNotHandled(DWORD a, DWORD b, DWORD m, BOOL f, HRESULT r) override {
    return this->template Call<3>(a, b, m, f, r);
  }
  HRESULT OnDispatchReserved() override { return this->template Call<4>(); }
};

template <class D>
void DisconnectHandlers7(const CKWComPtr<D>& holder) {
  static_assert(D::kHandlers == 7, "not a seven-handler delegate");
  DisconnectHandlers(holder);
}
template <class D>
void DisconnectHandlers5(const CKWComPtr<D>& holder) {
  static_assert(D::kHandlers == 5, "not a five-handler delegate");
  DisconnectHandlers(holder);
}
