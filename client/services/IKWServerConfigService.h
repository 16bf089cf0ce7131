// The client's server-configuration service: the records the server pushed to the client. The
// module reads the record (7, 21), whose buffer "CommonServerConfig_bufContent" holds the pushed
// UI configuration as UTF-8 XML.
//
// The stand-in keeps one XML text, set by the host or a test; without one the record is missing.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"

inline constexpr DWORD kKWServerConfigMainType = 7;
inline constexpr DWORD kKWServerConfigSubType = 21;

struct IKWServerConfigService : IUnknown {
  KW_DECLARE_IID("7A2F3B40-5C1D-4E9A-8B21-3D4C5E6F7A31");
  // A new tree with the record's fields; E_FAIL when there is no such record.
  virtual HRESULT GetConfigRecord(DWORD mainType, DWORD subType, IKWData** out) = 0;

 protected:
  ~IKWServerConfigService() = default;
};

inline constexpr GUID SID_KWServerConfigService = KW_IID(IKWServerConfigService);

// What the host or a test sets on the stand-in.
struct IKWServerConfigSetup : IUnknown {
  KW_DECLARE_IID("7A2F3B40-5C1D-4E9A-8B21-3D4C5E6F7A32");
  // The pushed configuration's XML text (UTF-16, handed out as UTF-8 bytes).
  virtual void SetCommonServerConfigXml(const CKWStringW& xml) = 0;
  // Drops the record: the next read fails.
  virtual void ClearCommonServerConfig() = 0;

 protected:
  ~IKWServerConfigSetup() = default;
};

HRESULT KWCreateServerConfigService(IKWServerConfigService** out);
