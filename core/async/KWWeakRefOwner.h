// The weak-reference owner that an object embeds, and the weak-bound task: a task posted to a
// loop (PostLogicTask, PostMainTask) that calls a member function of its owner only while the
// owner lives, with arguments bound when it was made.
//
// The owner is counted: each task made while it lives holds one count of it, given back when the
// task is destroyed or cleared while the owner still lives (a count that reaches 0 destroys the
// owner). An owner type counts with AddTaskRef / ReleaseTaskRef when it has them (the logic base's
// task count), else with AddRef / Release (the stores' own count).
#pragma once

#include <cstring>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"
#include "client/relay/Relay.h"
#include "core/async/KWWeakRef.h"

template <class T>
concept KWHasTaskCount = requires(T* t) {
  t->AddTaskRef();
  t->ReleaseTaskRef();
};

template <class T>
void KWTaskCountAdd(T* owner) {
  if constexpr (KWHasTaskCount<T>)
    owner->AddTaskRef();
  else
    owner->AddRef();
}
template <class T>
void KWTaskCountRelease(T* owner) {
  if constexpr (KWHasTaskCount<T>)
    owner->ReleaseTaskRef();
  else
    owner->Release();
}

// The arguments of the classic task: three 32-bit values, a string and one interface.
struct WeakTaskArgs {
  DWORD a = 0;
  DWORD b = 0;
  DWORD c = 0;
  CKWStringW s;
  CKWComPtr<IUnknown> p;
};

namespace kwtask_detail {

// How a bound argument is kept: interfaces counted, wide texts copied, the rest by value.
template <class A, class D = std::decay_t<A>>
struct Stored {
  using type = D;
};
template <class A, class U>
  requires std::is_base_of_v<IUnknown, U>
struct Stored<A, U*> {
  using type = CKWComPtr<U>;
};
template <class A>
struct Stored<A, const char16_t*> {
  using type = CKWStringW;
};
template <class A>
struct Stored<A, char16_t*> {
  using type = CKWStringW;
};

// The method's address as the task log names it: "%p", at most 12 characters. User-space
// addresses fit in 12 hex digits, so the upper digits that a 64-bit "%p" adds are dropped.
template <class M>
CKWStringW TaskName(const M& method) {
  static_assert(sizeof(M) >= sizeof(void*) && std::is_trivially_copyable_v<M>);
  void* address = nullptr;
  std::memcpy(&address, &method, sizeof(address));
  CKWStringW text = CKWStringW::Formatted(u"%p", address);
  return text.GetLength() > 12 ? text.Right(12) : text;
}

}  // namespace kwtask_detail

template <class T, class M, class... Stored>
class CKWWeakBoundTask final : public Relay::Task {
 public:
  // Takes over one count of the owner, which the caller has taken.
  template <class... A>
  CKWWeakBoundTask(CKWWeakRef<T> owner, M method, A&&... args)
      : owner_(std::move(owner)), method_(method), args_(std::forward<A>(args)...) {}
  ~CKWWeakBoundTask() override { GiveBackCount(); }

  void Run() override {
    T* owner = owner_.Get();
    if (!owner) return;
    const CKWStringW name = kwtask_detail::TaskName(method_);
    const DWORD cookie = Util::Misc::LogTaskStart(name);
    std::apply([&](auto&... a) { std::invoke(method_, owner, a...); }, args_);
    Util::Misc::LogTaskEnd(cookie);
  }
  void Clear() override { GiveBackCount(); }

 private:
  void GiveBackCount() {
    T* owner = owner_.Get();
    owner_.Reset();
    if (owner) KWTaskCountRelease(owner);
  }

  CKWWeakRef<T> owner_;
  M method_;
  std::tuple<Stored...> args_;
};

template <class T>
class CKWWeakRefOwner : public CKWWeakRefOwnerBase {
 public:
  // `self` is the embedding object, which the references carry.
  explicit CKWWeakRefOwner(T* self) : self_(self) {}

  CKWWeakRef<T> GetWeakRef() { return CKWWeakRef<T>(GetFlag(), self_); }

  // A task that calls (self->*method)(args...) when it runs while self lives. The caller posts it
  // (PostLogicTask / PostMainTask), which hands it over.
  template <class M, class... Args>
    requires std::is_invocable_v<M, T*, typename kwtask_detail::Stored<Args>::type&...>
  Relay::Task* MakeTask(M method, Args&&... args) {
    KWTaskCountAdd(self_);
    return new CKWWeakBoundTask<T, M, typename kwtask_detail::Stored<Args>::type...>(
        GetWeakRef(), method, std::forward<Args>(args)...);
  }
  // The classic form: (self->*method)(a, b, c, s, p).
  template <class M>
    requires std::is_invocable_v<M, T*, DWORD, DWORD, DWORD, CKWStringW, IUnknown*>
  Relay::Task* MakeTask(M method, const WeakTaskArgs& args) {
    return MakeTask(method, args.a, args.b, args.c, args.s, args.p.get());
  }

 private:
  T* self_;
};
