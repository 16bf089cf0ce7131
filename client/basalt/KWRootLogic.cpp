/*
 * Provides the root logic object, which answers GetOuter with the attached wrapper, or with itself
 * while none is attached.
 */
#include <atomic>

#include "client/basalt/KWLogic.h"

namespace {

class CKWRootLogic : public IKWLogic, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT AttachOuter(IUnknown* outer) override {
    outer_.store(outer, std::memory_order_release);
    return S_OK;
  }

  HRESULT GetOuter(IUnknown** out) override {
    if (!out) return E_POINTER;
    IUnknown* outer = outer_.load(std::memory_order_acquire);
    if (!outer) outer = static_cast<IKWLogic*>(this);
    // Counted for the caller, who must release it; outer_ itself holds no reference, so a wrapper
    // has to detach before it dies.
    outer->AddRef();
    *out = outer;
    return S_OK;
  }

 private:
  // Not counted: the outer owns this object (see IKWLogic::AttachOuter).
  std::atomic<IUnknown*> outer_{nullptr};
};

}  // namespace

HRESULT KWCreateRootLogic(REFIID riid, void** ppv) {
  return CKWObject<CKWRootLogic>::CreateInstance(riid, ppv);
}
