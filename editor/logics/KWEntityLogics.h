// The logics of the personal and group embedded editors, and the base that the logics of the
// web-hosting views share: each keeps its view and item in an inner IKWItemQueryUiLogic and adds
// what its view needs.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "public/IKWEditorViews.h"

template <class I>
class CKWEntityLogicOver : public CKWForwardingLogic<I, IKWItemQueryUiLogic> {
  using Base = CKWForwardingLogic<I, IKWItemQueryUiLogic>;

 public:
  HRESULT SetContext(IUnknown* context) override { return this->Forward(&IKWUiLogic::SetContext, context); }
  HRESULT GetContext(IUnknown** context) override { return this->Forward(&IKWUiLogic::GetContext, context); }
  HRESULT SetQuery(DWORD value, const char16_t* text) override {
    return this->Forward(&IKWItemQueryUiLogic::SetQuery, value, text);
  }
  HRESULT GetQueryValue(DWORD* value) override { return this->Forward(&IKWItemQueryUiLogic::GetQueryValue, value); }
  HRESULT GetQueryText(CKWStringW* text) override { return this->Forward(&IKWItemQueryUiLogic::GetQueryText, text); }
};

class CKWEmbedRichEditorLogic : public CKWEntityLogicOver<IKWEmbedRichEditorLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWEmbedRichEditorLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEmbedRichEditorLogic)
    KW_INTERFACE_ENTRY(IKWItemQueryUiLogic)
    KW_INTERFACE_ENTRY(IKWUiLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()
};

class CKWGroupEmbedEditorLogic : public CKWEntityLogicOver<IKWGroupEmbedEditorLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWGroupEmbedEditorLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupEmbedEditorLogic)
    KW_INTERFACE_ENTRY(IKWItemQueryUiLogic)
    KW_INTERFACE_ENTRY(IKWUiLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()
};
