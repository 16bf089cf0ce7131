// The base that the logics of the web-hosting views share: each keeps its view and item in an
// inner IKWItemQueryUiLogic and adds what its view needs.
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

