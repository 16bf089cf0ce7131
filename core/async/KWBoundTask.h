// Tasks that move a COM object's work between the client's logic loop and its UI loop: a member
// function of the object with its arguments bound when the task is made, run only while the
// object's task owner is alive.
//
//   CKWBoundTaskOwner<CFoo> tasks_{this, static_cast<IKWExtension*>(this)};
//   PostLogicTask(MakePtrPairTask(tasks_, &CFoo::Work, data, callback));
//
// A task made while the owner is alive holds one reference on the object (its identity) from
// then on, and gives back exactly that reference once: when it is abandoned (Clear) or destroyed,
// whether or not the owner died meanwhile. So a queued task keeps its object alive, and a task
// that outlives the owner's Invalidate leaks nothing. A task made after the Invalidate holds no
// reference and never runs. COM pointers among the arguments are held with a reference.
#pragma once

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "client/com/KWUnknown.h"
#include "client/relay/Relay.h"
#include "core/async/KWWeakRef.h"
#include "core/async/KWWeakRefOwner.h"

template <class T>
class CKWBoundTaskOwner {
 public:
  // `self` is the embedding object; `identity` its IUnknown, which the tasks hold.
  CKWBoundTaskOwner(T* self, IUnknown* identity) : weak_(self), identity_(identity) {}
  CKWBoundTaskOwner(const CKWBoundTaskOwner&) = delete;
  CKWBoundTaskOwner& operator=(const CKWBoundTaskOwner&) = delete;

  // The weak reference of a new task: dead from the Invalidate on, until Revive.
  CKWWeakRef<T> GetWeakRef() {
    Relay::AutoLock lock(lock_);
    return stopped_ ? CKWWeakRef<T>() : weak_.GetWeakRef();
  }
  IUnknown* Identity() const { return identity_; }
  // Every task made so far, and every one made until Revive, does nothing when it runs. Taken
  // under the lock that GetWeakRef takes, so that a task made on the other loop meanwhile is
  // either dead already or killed here.
  void Invalidate() {
    Relay::AutoLock lock(lock_);
    stopped_ = true;
    weak_.Invalidate();
  }
  void Revive() {
    Relay::AutoLock lock(lock_);
    stopped_ = false;
  }

 private:
  Relay::Lock lock_;
  bool stopped_ = false;
  CKWWeakRefOwner<T> weak_;
  IUnknown* identity_;
};

namespace kwbound_detail {

template <class A>
A& Unwrap(A& value) {
  return value;
}
template <class I>
I* Unwrap(CKWComPtr<I>& pointer) {
  return pointer.get();
}

}  // namespace kwbound_detail

template <class T, class M, class... Stored>
class CKWBoundTask final : public Relay::Task {
 public:
  template <class... A>
  CKWBoundTask(CKWWeakRef<T> weak, IUnknown* identity, M method, A&&... args)
      : weak_(std::move(weak)), method_(method), args_(std::forward<A>(args)...) {
    if (weak_.IsAlive()) hold_ = identity;
  }
  ~CKWBoundTask() override { Abandon(); }
  CKWBoundTask(const CKWBoundTask&) = delete;
  CKWBoundTask& operator=(const CKWBoundTask&) = delete;

  void Run() override {
    T* owner = weak_.Get();
    if (!owner) return;
    const CKWStringW name = kwtask_detail::TaskName(method_);
    const DWORD cookie = Util::Misc::LogTaskStart(name);
    std::apply([&](auto&... a) { std::invoke(method_, owner, kwbound_detail::Unwrap(a)...); }, args_);
    Util::Misc::LogTaskEnd(cookie);
  }
  void Clear() override { Abandon(); }

  // Drops the weak reference, then the reference on the object; Run does nothing afterwards.
  void Abandon() {
    weak_.Reset();
    hold_ = nullptr;
  }
  bool HoldsOwner() const { return hold_ != nullptr; }

 private:
  CKWWeakRef<T> weak_;
  CKWComPtr<IUnknown> hold_;
  M method_;
  std::tuple<Stored...> args_;
};

// The three argument forms: two COM pointers, a 32-bit value and two COM pointers, one COM
// pointer. The caller posts the task (PostLogicTask, PostMainTask), which hands it over.
template <class T, class M, class P1, class P2>
CKWBoundTask<T, M, CKWComPtr<P1>, CKWComPtr<P2>>* MakePtrPairTask(CKWBoundTaskOwner<T>& owner, M method, P1* first,
                                                                  P2* second) {
  return new CKWBoundTask<T, M, CKWComPtr<P1>, CKWComPtr<P2>>(owner.GetWeakRef(), owner.Identity(), method,
                                                              CKWComPtr<P1>(first), CKWComPtr<P2>(second));
}

template <class T, class M, class V, class P1, class P2>
  requires(std::is_integral_v<V> && sizeof(V) == 4)
CKWBoundTask<T, M, V, CKWComPtr<P1>, CKWComPtr<P2>>* MakeIdPtrPairTask(CKWBoundTaskOwner<T>& owner, M method,
                                                                        V value, P1* first, P2* second) {
  return new CKWBoundTask<T, M, V, CKWComPtr<P1>, CKWComPtr<P2>>(owner.GetWeakRef(), owner.Identity(), method,
                                                                 value, CKWComPtr<P1>(first), CKWComPtr<P2>(second));
}

template <class T, class M, class P>
CKWBoundTask<T, M, CKWComPtr<P>>* MakePtrTask(CKWBoundTaskOwner<T>& owner, M method, P* pointer) {
  return new CKWBoundTask<T, M, CKWComPtr<P>>(owner.GetWeakRef(), owner.Identity(), method, CKWComPtr<P>(pointer));
}
