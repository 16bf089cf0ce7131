// Reuse by forwarding: a logic class derives from CKWForwardingLogic<I> for its logic interface
// I (IKWLogic or an interface derived from it), overrides the operations it implements and
// forwards the others, through Forward, to an inner default object of I. The inner object is made
// by the platform core under the class id I's interface id and is told its outer object, so it
// can reach the overrides again. Without an inner object every forwarded operation answers
// E_FAIL. The class leaves IUnknown to the most derived class.
//
// A class whose interface extends the default object's (the file logic's IKWLogic4File over
// IKWCollectionLogic) names the default object's interface as InnerI: the inner object is made
// under that id, and only its operations can be forwarded.
#pragma once

#include <type_traits>
#include <utility>

#include "client/basalt/KWLogic.h"
#include "core/base/KWCoreServices.h"

template <class I, class InnerI = I>
class CKWForwardingLogic : public I {
  static_assert(std::is_base_of_v<IKWLogic, InnerI>, "a logic interface derives from IKWLogic");
  static_assert(std::is_base_of_v<InnerI, I>, "the class's interface extends the inner object's");

 public:
  CKWForwardingLogic() {
    CoreCreateObject(KW_IID(InnerI), &inner_);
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
  InnerI* Inner() const { return inner_.get(); }

  // Calls the inner object's operation with the same arguments; E_FAIL without an inner object.
  template <class B, class... P, class... A>
  HRESULT Forward(HRESULT (B::*op)(P...), A&&... args) {
    static_assert(std::is_base_of_v<B, InnerI>, "not an operation of the inner object's interface");
    if (!inner_) return E_FAIL;
    return (static_cast<B*>(inner_.get())->*op)(std::forward<A>(args)...);
  }

 private:
  CKWComPtr<InnerI> inner_;
};
