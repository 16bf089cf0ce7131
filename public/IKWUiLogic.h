// The logic interfaces of the window's items, views and editors: a context object, and a stored
// query (a value and a text) on top of it. The platform core makes their default objects under
// the interfaces' ids.
#pragma once

#include "client/basalt/KWLogic.h"
#include "client/basalt/KWString.h"

struct IKWUiLogic : IKWLogic {
  KW_DECLARE_IID("3E7B2C40-6D15-4A8E-9F21-7C4D5E6F7A10");
  // Null: E_FAIL. The object already held: S_OK and nothing else.
  virtual HRESULT SetContext(IUnknown* context) = 0;
  // E_FAIL for a null out-pointer or while no object is held.
  virtual HRESULT GetContext(IUnknown** context) = 0;

 protected:
  ~IKWUiLogic() = default;
};

struct IKWItemQueryUiLogic : IKWUiLogic {
  KW_DECLARE_IID("3E7B2C40-6D15-4A8E-9F21-7C4D5E6F7A11");
  virtual HRESULT SetQuery(DWORD value, const char16_t* text) = 0;
  // E_FAIL for a null out-pointer.
  virtual HRESULT GetQueryValue(DWORD* value) = 0;
  // A copy of the stored text; E_FAIL for a null out-pointer.
  virtual HRESULT GetQueryText(CKWStringW* text) = 0;

 protected:
  ~IKWItemQueryUiLogic() = default;
};
