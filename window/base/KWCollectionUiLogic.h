// The default objects of the UI logic interfaces: CKWCollectionUiLogic keeps a context object
// over the client's root logic; CKWCollectItemQueryUiLogic adds a stored query over an inner
// CKWCollectionUiLogic. Both wrap and forward like every logic class.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "public/IKWUiLogic.h"

class CKWCollectionUiLogic : public CKWForwardingLogic<IKWUiLogic, IKWLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWUiLogic);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWUiLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT SetContext(IUnknown* context) override;
  HRESULT GetContext(IUnknown** context) override;

 private:
  CKWComPtr<IUnknown> context_;
};

class CKWCollectItemQueryUiLogic : public CKWForwardingLogic<IKWItemQueryUiLogic, IKWUiLogic>,
                                   public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWItemQueryUiLogic);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWItemQueryUiLogic)
    KW_INTERFACE_ENTRY(IKWUiLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT SetContext(IUnknown* context) override { return Forward(&IKWUiLogic::SetContext, context); }
  HRESULT GetContext(IUnknown** context) override { return Forward(&IKWUiLogic::GetContext, context); }
  HRESULT SetQuery(DWORD value, const char16_t* text) override;
  HRESULT GetQueryValue(DWORD* value) override;
  HRESULT GetQueryText(CKWStringW* text) override;

 private:
  DWORD value_ = 0;
  CKWStringW text_;
};
