// The script object "Trovary" that the client hands to its embedded pages: its method 1 starts
// the module's local HTTP server when needed and answers its port.
#pragma once

#include "client/basalt/KWCore.h"
#include "client/basalt/KWModuleObject.h"
#include "client/pw/IPWNamedObject.h"

inline constexpr char16_t kTrovaryObjectName[] = u"Trovary";
inline constexpr DWORD kTrovaryMethodGetPort = 1;

class CKWTrovaryObject : public IPWNamedObjectLookup,
                         public IPWScriptObject,
                         public IKWExtension,
                         public IKWModuleObject,
                         public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("9C4B2A10-6E3D-4F5A-8B7C-1D2E3F405301");
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWNamedObjectLookup)
    KW_INTERFACE_ENTRY(IPWScriptObject)
    KW_INTERFACE_ENTRY(IKWExtension)
    KW_INTERFACE_ENTRY(IKWModuleObject)
  KW_END_INTERFACE_MAP()

  HRESULT GetNamedObject(const char16_t* name, DWORD flags, IUnknown** out) override;
  HRESULT GetName(PWVariant* out) override;
  HRESULT Execute(DWORD methodId, const PWVariant* a1, const PWVariant* a2, const PWVariant* a3, const PWVariant* a4,
                  PWVariant* out) override;
  HRESULT GetExtension(REFIID riid, DWORD reserved1, DWORD reserved2, void** out) override;
  HRESULT Init() override { return S_OK; }
  HRESULT Uninit() override { return S_OK; }
};
