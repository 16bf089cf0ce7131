// Named script objects that the client's page host offers to its embedded pages: the page host
// asks each registered lookup for a name the page uses, and calls the object it got by method
// number with up to four arguments.
#pragma once

#include "client/pw/PWVariant.h"

struct IPWNamedObjectLookup : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50061");
  // The object under the name in `out` (0), or 0 with `out` untouched when the name is not this
  // lookup's.
  virtual HRESULT GetNamedObject(const char16_t* name, DWORD flags, IUnknown** out) = 0;

 protected:
  ~IPWNamedObjectLookup() = default;
};

struct IPWScriptObject : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50062");
  virtual HRESULT GetName(PWVariant* out) = 0;
  virtual HRESULT Execute(DWORD methodId, const PWVariant* a1, const PWVariant* a2, const PWVariant* a3,
                          const PWVariant* a4, PWVariant* out) = 0;

 protected:
  ~IPWScriptObject() = default;
};
