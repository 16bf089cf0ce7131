// The entity logic operations of a view or editor logic, kept by the host's logic-base object
// inside (an IKWItemQueryUiLogic made by the platform core): the bound entity is its context, the
// item its query (value: local id, text: server id). Without the inner object every one answers
// E_FAIL. The class leaves IUnknown to the most derived class.
#pragma once

#include <type_traits>

#include "items/base/KWLogicBaseObject.h"
#include "public/IKWEntityLogic.h"

template <class I>
class CKWEntityLogicOverQuery : public I {
  static_assert(std::is_base_of_v<IKWEntityLogic, I>, "an entity logic interface");

 public:
  CKWEntityLogicOverQuery() {
    CreateLogicBaseObject(&inner_);
    if (inner_) inner_->AttachOuter(static_cast<I*>(this));
  }
  CKWEntityLogicOverQuery(const CKWEntityLogicOverQuery&) = delete;
  CKWEntityLogicOverQuery& operator=(const CKWEntityLogicOverQuery&) = delete;
  virtual ~CKWEntityLogicOverQuery() {
    // The inner object keeps its outer without a reference.
    if (inner_) inner_->AttachOuter(nullptr);
  }

  HRESULT AttachOuter(IUnknown* outer) override { return inner_ ? inner_->AttachOuter(outer) : E_FAIL; }
  HRESULT GetOuter(IUnknown** out) override { return inner_ ? inner_->GetOuter(out) : E_FAIL; }
  HRESULT SetEntity(IUnknown* entity) override { return inner_ ? inner_->SetContext(entity) : E_FAIL; }
  HRESULT GetEntity(IUnknown** entity) override { return inner_ ? inner_->GetContext(entity) : E_FAIL; }
  HRESULT SetItem(DWORD dwLocalId, const char16_t* cid) override {
    return inner_ ? inner_->SetQuery(dwLocalId, cid) : E_FAIL;
  }
  HRESULT GetItemId(DWORD* dwLocalId) override { return inner_ ? inner_->GetQueryValue(dwLocalId) : E_FAIL; }
  HRESULT GetItemCid(CKWStringW* cid) override { return inner_ ? inner_->GetQueryText(cid) : E_FAIL; }

 private:
  CKWComPtr<IKWItemQueryUiLogic> inner_;
};
