// The two holders on which the image workers are built: each keeps the item's local id over the
// client's root logic object; their Process and CancelProcess are the wrapping worker's business.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "core/base/KWModuleObjects.h"
#include "public/IKWHtmlWorkers.h"

template <class I>
class CKWHtmlWorkerHolder : public CKWForwardingLogic<I, IKWLogic> {
 public:
  HRESULT SetLocalID(DWORD dwLocalID) override {
    localId_ = dwLocalID;
    return S_OK;
  }
  HRESULT GetLocalID(DWORD* dwLocalID) override {
    if (dwLocalID) *dwLocalID = localId_;
    return S_OK;
  }

 private:
  DWORD localId_ = 0;
};

class CKWHtmlWorkerSync : public CKWHtmlWorkerHolder<IKWHtmlWorkerSync>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWHtmlWorkerSync);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWHtmlWorkerSync)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT Process(const PWVariant&, CKWStringW*) override { return E_NOTIMPL; }
};

class CKWHtmlWorkerAsync : public CKWHtmlWorkerHolder<IKWHtmlWorkerAsync>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWHtmlWorkerAsync);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWHtmlWorkerAsync)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT CancelProcess() override { return E_NOTIMPL; }
  HRESULT Process(IUnknown*, const PWVariant&, IKWCallback*) override { return E_NOTIMPL; }
};

// The image workers forward the local id to their inner holder.
template <class I, class InnerI>
class CKWHtmlWorkerOver : public CKWForwardingLogic<I, InnerI> {
 public:
  HRESULT SetLocalID(DWORD dwLocalID) override { return this->Forward(&InnerI::SetLocalID, dwLocalID); }
  HRESULT GetLocalID(DWORD* dwLocalID) override { return this->Forward(&InnerI::GetLocalID, dwLocalID); }

 protected:
  DWORD LocalID() {
    DWORD id = 0;
    GetLocalID(&id);
    return id;
  }
};
