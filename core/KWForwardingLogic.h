// Reuse by forwarding: a logic class derives from CKWForwardingLogic<I> for its logic interface
// I (IKWLogic or an interface derived from it), overrides the operations it implements and
// forwards the others, through Forward, to an inner default object of I. The inner object is made
// by the platform core under the class id I's interface id and is told its outer object, so it
// can reach the overrides again. Without an inner object every forwarded operation answers
// E_FAIL. The class leaves IUnknown to the most derived class.
#pragma once

#include <type_traits>
#include <utility>

#include "client/basalt/KWLogic.h"
#include "core/KWCoreServices.h"

template <class I>
class CKWForwardingLogic : public I {
  static_assert(std::is_base_of_v<IKWLogic, I>, "a logic interface derives from IKWLogic");

 public:
  CKWForwardingLogic() {
    CoreCreateObject(KW_IID(I), &inner_);
    CKWForwardingLogic::AttachOuter(static_cast<I*>(this));
  }
  CKWForwardingLogic(const CKWForwardingLogic&) = delete;
  CKWForwardingLogic& operator=(const CKWForwardingLogic&) = delete;
  virtual ~CKWForwardingLogic() {
    // The inner object keeps its outer without a reference; it must not outlive the pointer.
    if (inner_) inner_->AttachOuter(nullptr);
  }

  HRESULT AttachOuter(IUnknown* outer) override { return Forward(&IKWLogic::AttachOuter, outer); }
  HRESULT GetOuter(IUnknown** out) override { return Forward(&IKWLogic::GetOuter, out); }

 protected:
  I* Inner() const { return inner_.get(); }

  // Calls the inner object's operation with the same arguments; E_FAIL without an inner object.
  template <class B, class... P, class... A>
  HRESULT Forward(HRESULT (B::*op)(P...), A&&... args) {
    static_assert(std::is_base_of_v<B, I>, "not an operation of this logic interface");
    if (!inner_) return E_FAIL;
    return (static_cast<B*>(inner_.get())->*op)(std::forward<A>(args)...);
  }

 private:
  CKWComPtr<I> inner_;
};
