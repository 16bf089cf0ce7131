// The client's account status: listeners registered with the platform core under the id of
// IKWAccountStatusListener hear each change of an account's status (kind 1, with the data
// {"wStatus", "wPreviousStatus"}); the network check service answers whether the client still
// reaches its servers, which tells a status the user chose from a lost connection.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

inline constexpr DWORD kKWAccountStatusChanged = 1;
inline constexpr DWORD kKWAccountStatusOffline = 20;

struct IKWAccountStatusListener : IUnknown {
  KW_DECLARE_IID("7A2F3B40-5C1D-4E9A-8B21-3D4C5E6F7A40");
  virtual HRESULT OnAccountStatus(DWORD kind, DWORD account, IKWData* data) = 0;

 protected:
  ~IKWAccountStatusListener() = default;
};

struct IKWNetworkCheckService : IUnknown {
  KW_DECLARE_IID("7A2F3B40-5C1D-4E9A-8B21-3D4C5E6F7A41");
  virtual HRESULT IsNetworkAvailable(BOOL* available) = 0;

 protected:
  ~IKWNetworkCheckService() = default;
};

inline constexpr GUID SID_KWNetworkCheckService = KW_IID(IKWNetworkCheckService);
