// The two-argument delegate: implements an interface whose one operation is Invoke (a, b) and
// calls handler 0 with both. Used for the logic providers (ITrovaryLogicProvider) and for the
// client's answer callback (IKWCallback) where no lock is needed.
#pragma once

#include "core/async/KWDelegate.h"

namespace kwdelegate_detail {
template <class Op>
struct InvokeArgs;
template <class I, class A1, class A2>
struct InvokeArgs<HRESULT (I::*)(A1, A2)> {
  using First = A1;
  using Second = A2;
};
}  // namespace kwdelegate_detail

template <class I, class Owner>
class CKWDelegate1x2 final : public CKWDelegate<I, KWDelegateSlots<&I::Invoke>, Owner> {
  using Base = CKWDelegate<I, KWDelegateSlots<&I::Invoke>, Owner>;
  using A1 = typename kwdelegate_detail::InvokeArgs<decltype(&I::Invoke)>::First;
  using A2 = typename kwdelegate_detail::InvokeArgs<decltype(&I::Invoke)>::Second;

 public:
  using Base::Base;
  HRESULT Invoke(A1 a, A2 b) override { return this->template Call<0>(a, b); }
};

template <class I, class Owner>
HRESULT CreateDelegate1x2(CKWComPtr<CKWDelegate1x2<I, Owner>>& holder, Owner* owner) {
  return KWCreateDelegate(holder, owner);
}
