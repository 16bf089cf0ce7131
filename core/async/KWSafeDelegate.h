// Locked delegates: one handler, called under the delegate's lock, for callbacks that may arrive
// on either loop. The owner test runs before the lock is taken; the owner disconnects (under the
// same lock, so it waits for a call in progress) before it goes.
//   CKWSafeDelegate     implements IKWCallback (code, data tree);
//   CKWSafeDelegate1x3  implements IKWLogicCallback (result, kind, data tree).
#pragma once

#include <memory>
#include <type_traits>

#include "client/relay/Relay.h"
#include "client/services/IKWCallback.h"
#include "core/async/KWDelegate.h"
#include "public/IKWLogicCallback.h"

template <class I, class Owner, class... A>
class CKWSafeDelegateBase : public CKWDelegateRoot<I, Owner> {
 public:
  using Handler = HRESULT (Owner::*)(A...);
  // Whether a method of a base B of the owner, with arguments P..., fits the handler.
  template <class B, class... P>
  static constexpr bool kAcceptsBase = !std::is_same_v<B, Owner> && std::is_base_of_v<B, Owner> &&
                                       std::is_same_v<Handler, HRESULT (Owner::*)(P...)>;

  using CKWDelegateRoot<I, Owner>::CKWDelegateRoot;
  using CKWDelegateRoot<I, Owner>::GetOwner;

  // Binds the handler (a method of the owner or of one of its bases) to the current owner,
  // replacing the one bound before.
  template <class B>
    requires std::is_base_of_v<B, Owner>
  void Connect(HRESULT (B::*method)(A...)) {
    std::unique_ptr<kwdelegate_detail::BoundCall<A...>> bound = kwdelegate_detail::Bind(GetOwner(), method);
    Relay::AutoLock lock(lock_);
    bound_.swap(bound);
  }
  void Disconnect() {
    std::unique_ptr<kwdelegate_detail::BoundCall<A...>> old;
    Relay::AutoLock lock(lock_);
    bound_.swap(old);
  }
  bool IsConnected() {
    Relay::AutoLock lock(lock_);
    return bound_ != nullptr;
  }

 protected:
  HRESULT Call(A... args) {
    if (!GetOwner()) return E_UNEXPECTED;
    Relay::AutoLock lock(lock_);
    if (!bound_) return E_NOTIMPL;
    return bound_->Invoke(args...);
  }

 private:
  Relay::Lock lock_;
  std::unique_ptr<kwdelegate_detail::BoundCall<A...>> bound_;
};

template <class Owner>
class CKWSafeDelegate final : public CKWSafeDelegateBase<IKWCallback, Owner, int, IKWData*> {
  using Base = CKWSafeDelegateBase<IKWCallback, Owner, int, IKWData*>;

 public:
  using Base::Base;
  HRESULT Invoke(int nCode, IKWData* pData) override { return this->Call(nCode, pData); }
};

template <class Owner>
class CKWSafeDelegate1x3 final : public CKWSafeDelegateBase<IKWLogicCallback, Owner, int, int, IKWData*> {
  using Base = CKWSafeDelegateBase<IKWLogicCallback, Owner, int, int, IKWData*>;

 public:
  using Base::Base;
  HRESULT Invoke(int nResult, int nKind, IKWData* pData) override {
    return this->Call(nResult, nKind, pData);
  }
};

template <class Owner>
HRESULT CreateSafeDelegate(CKWComPtr<CKWSafeDelegate<Owner>>& holder, Owner* owner) {
  return KWCreateDelegate(holder, owner);
}
template <class Owner>
HRESULT CreateSafeDelegate1x3(CKWComPtr<CKWSafeDelegate1x3<Owner>>& holder, Owner* owner) {
  return KWCreateDelegate(holder, owner);
}

template <class D>
void ConnectSafeHandler(const CKWComPtr<D>& holder, typename D::Handler method) {
  if (holder) holder->Connect(method);
}
template <class D, class B, class... P>
  requires D::template kAcceptsBase<B, P...>
void ConnectSafeHandler(const CKWComPtr<D>& holder, HRESULT (B::*method)(P...)) {
  if (holder) holder->Connect(method);
}
template <class D>
void DisconnectSafeHandler(const CKWComPtr<D>& holder) {
  if (holder) holder->Disconnect();
}
// As ReleaseDelegate: owner cleared first, then the holder's reference goes.
template <class D>
void ReleaseSafeDelegate(CKWComPtr<D>& holder) {
  ReleaseDelegate(holder);
}
