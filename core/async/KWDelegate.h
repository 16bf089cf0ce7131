// Delegates: small counted objects that implement a callback or event interface on behalf of an
// owner and call the owner's member functions. Clients, timers and other objects hold the
// delegate, never the owner; when the owner goes it clears the delegate's owner pointer
// (ReleaseDelegate), so a late call answers E_UNEXPECTED instead of reaching a dead object.
//
// A delegate class implements the interface's operations, each calling one handler slot. The
// slots are described by the interface operations they serve (KWDelegateSlots), so a slot's
// handler must have the operation's signature: connecting a method of another signature does not
// compile. Handlers are member functions of the owner or of one of its bases; the member pointer
// carries the adjustment to a base at an offset.
//
// Plain delegates take no lock and are used on the main thread; see KWSafeDelegate.h for the
// locked kind.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>

#include "client/com/KWUnknown.h"
#include "core/base/KWModuleObjects.h"

namespace kwdelegate_detail {

class BoundHandlerBase {
 public:
  virtual ~BoundHandlerBase() = default;
};

// A handler as the slot calls it.
template <class... A>
class BoundCall : public BoundHandlerBase {
 public:
  virtual HRESULT Invoke(A... args) const = 0;
};

// A member function of B bound to the object it is called on (the owner, or the owner's B base).
// The method keeps its own class: calling a method of a base through a pointer to a member of
// the owner would work too, but trips the sanitiser's type check.
template <class B, class... A>
class BoundMember final : public BoundCall<A...> {
 public:
  using Method = HRESULT (B::*)(A...);
  BoundMember(B* target, Method method) : target_(target), method_(method) {}
  HRESULT Invoke(A... args) const override { return (target_->*method_)(args...); }

 private:
  B* target_;
  Method method_;
};

template <class Op>
struct OpTraits;

template <class I, class... A>
struct OpTraits<HRESULT (I::*)(A...)> {
  template <class Owner>
  using Method = HRESULT (Owner::*)(A...);
  using Call = BoundCall<A...>;
};

// Makes the bound handler of `method` on `owner`, seen as the method's class.
template <class Owner, class B, class... A>
std::unique_ptr<BoundCall<A...>> Bind(Owner* owner, HRESULT (B::*method)(A...)) {
  static_assert(std::is_base_of_v<B, Owner>, "the handler is not a member of the owner or of its bases");
  return std::make_unique<BoundMember<B, A...>>(static_cast<B*>(owner), method);
}

}  // namespace kwdelegate_detail

// The interface operations served by handler slots 0, 1, 2, ... in that order.
template <auto... Ops>
struct KWDelegateSlots {
  static constexpr size_t kCount = sizeof...(Ops);
  template <size_t h>
  using Op = std::tuple_element_t<h, std::tuple<decltype(Ops)...>>;
};

// What every delegate shares: the counted IUnknown of interface I (the creator takes the first
// reference; the object deletes itself at 0; either loop may release it), the owner pointer that
// the owner clears when it lets go, and the module's live count.
template <class I, class Owner>
class CKWDelegateRoot : public I {
 public:
  using OwnerType = Owner;

  explicit CKWDelegateRoot(Owner* owner) : owner_(owner) {}
  CKWDelegateRoot(const CKWDelegateRoot&) = delete;
  CKWDelegateRoot& operator=(const CKWDelegateRoot&) = delete;
  virtual ~CKWDelegateRoot() = default;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != KW_IID(IUnknown) && riid != KW_IID(I)) return E_NOINTERFACE;
    *ppv = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(refs_.fetch_add(1, std::memory_order_relaxed) + 1); }
  ULONG Release() override {
    const long n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  Owner* GetOwner() const { return owner_.load(std::memory_order_acquire); }
  // The owner lets go: every later operation answers E_UNEXPECTED.
  void ClearOwner() { owner_.store(nullptr, std::memory_order_release); }

 private:
  std::atomic<long> refs_{0};
  std::atomic<Owner*> owner_;
  CKWModuleObjectCount live_;
};

template <class I, class Slots, class Owner>
class CKWDelegate : public CKWDelegateRoot<I, Owner> {
 public:
  static constexpr size_t kHandlers = Slots::kCount;
  // The member function type of the owner that slot h accepts.
  template <size_t h>
  using Handler =
      typename kwdelegate_detail::OpTraits<typename Slots::template Op<h>>::template Method<Owner>;
  // What slot h calls.
  template <size_t h>
  using SlotCall = typename kwdelegate_detail::OpTraits<typename Slots::template Op<h>>::Call;
  // Whether a method of B with arguments A... fits slot h.
  template <size_t h, class B, class... A>
  static constexpr bool kAccepts =
      std::is_base_of_v<B, Owner> && std::is_same_v<SlotCall<h>, kwdelegate_detail::BoundCall<A...>>;
  // The same for a method of a base only (the owner's own methods take the Handler<h> form).
  template <size_t h, class B, class... A>
  static constexpr bool kAcceptsBase = !std::is_same_v<B, Owner> && kAccepts<h, B, A...>;

  using CKWDelegateRoot<I, Owner>::CKWDelegateRoot;
  using CKWDelegateRoot<I, Owner>::GetOwner;

  // Binds slot h to the method on the current owner, replacing what was bound there. The method
  // is the owner's or one of its bases'.
  template <size_t h, class B, class... A>
    requires kAccepts<h, B, A...>
  void Connect(HRESULT (B::*method)(A...)) {
    slots_[h] = kwdelegate_detail::Bind(GetOwner(), method);
  }
  void DisconnectAll() {
    for (auto& slot : slots_) slot.reset();
  }
  bool IsConnected(size_t h) const { return h < kHandlers && slots_[h] != nullptr; }

 protected:
  // What an operation serving slot h does.
  template <size_t h, class... A>
  HRESULT Call(A... args) {
    static_assert(h < kHandlers, "no such handler slot");
    if (!GetOwner()) return E_UNEXPECTED;
    auto* bound = static_cast<const SlotCall<h>*>(slots_[h].get());
    if (!bound) return E_NOTIMPL;
    return bound->Invoke(args...);
  }

 private:
  std::array<std::unique_ptr<kwdelegate_detail::BoundHandlerBase>, Slots::kCount> slots_;
};

// Makes a delegate D for the owner into the holder, with the holder's reference as its only one.
template <class D, class Owner>
HRESULT KWCreateDelegate(CKWComPtr<D>& holder, Owner* owner) {
  D* d = new (std::nothrow) D(owner);
  if (!d) return E_OUTOFMEMORY;
  holder = d;  // takes the first reference
  return S_OK;
}

// Binds handler h (ConnectHandler: handler 0) of the delegate in the holder to a method of the
// owner, or of one of its bases; nothing when the holder is empty. A method whose signature is not
// that of the slot's operation does not compile.
template <size_t h, class D>
void ConnectHandlerSlot(const CKWComPtr<D>& holder, typename D::template Handler<h> method) {
  if (holder) holder->template Connect<h>(method);
}
template <size_t h, class D, class B, class... A>
  requires D::template kAcceptsBase<h, B, A...>
void ConnectHandlerSlot(const CKWComPtr<D>& holder, HRESULT (B::*method)(A...)) {
  if (holder) holder->template Connect<h>(method);
}
template <class D>
void ConnectHandler(const CKWComPtr<D>& holder, typename D::template Handler<0> method) {
  ConnectHandlerSlot<0>(holder, method);
}
template <class D, class B, class... A>
  requires D::template kAcceptsBase<0, B, A...>
void ConnectHandler(const CKWComPtr<D>& holder, HRESULT (B::*method)(A...)) {
  ConnectHandlerSlot<0>(holder, method);
}

// Deletes every bound handler; owners call it in Uninit or their destructor.
template <class D>
void DisconnectHandlers(const CKWComPtr<D>& holder) {
  if (holder) holder->DisconnectAll();
}
template <class D>
void DisconnectHandlers1(const CKWComPtr<D>& holder) {
  static_assert(D::kHandlers == 1, "not a one-handler delegate");
  DisconnectHandlers(holder);
}
template <class D>
void DisconnectHandlers10(const CKWComPtr<D>& holder) {
  static_assert(D::kHandlers == 10, "not a ten-handler delegate");
  DisconnectHandlers(holder);
}
// The ITrovaryEvents delegate's family keeps its name; the interface has grown by one operation.
template <class D>
void DisconnectHandlers27(const CKWComPtr<D>& holder) {
  static_assert(D::kHandlers == 28, "not an ITrovaryEvents delegate");
  DisconnectHandlers(holder);
}

// The owner lets go of its delegate: the owner pointer is cleared first, so whoever else still
// holds the delegate gets E_UNEXPECTED from then on; then the holder's reference goes.
template <class D>
void ReleaseDelegate(CKWComPtr<D>& holder) {
  if (!holder) return;
  holder->ClearOwner();
  holder.Release();
}
