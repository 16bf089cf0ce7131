// The client's global-value service, as far as the module uses it: its open operation shows
// pictures in the client's picture viewer. Arguments: the picture to show first, 0, the kind 6
// (pictures) and a tree {g_strOpenpic: that path, g_pArrPicData: [{g_bsPicFilePath}],
// g_dwLoadingType}.
//
// The stand-in records what it was asked to open; a test reads it through the script interface.
#pragma once

#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

inline constexpr DWORD kKWGlobalValueOpenPictures = 6;

struct IKWGlobalValueService : IUnknown {
  KW_DECLARE_IID("3C8A1E52-7D40-4B9F-A6E3-15B2C9D04F71");
  virtual HRESULT Open(const char16_t* path, DWORD reserved, DWORD kind, IKWData* data) = 0;

 protected:
  ~IKWGlobalValueService() = default;
};

inline constexpr GUID SID_KWGlobalValueService = KW_IID(IKWGlobalValueService);

struct KWGlobalValueOpen {
  CKWStringW path;
  DWORD reserved = 0;
  DWORD kind = 0;
  CKWComPtr<IKWData> data;
};

struct IKWGlobalValueScript : IUnknown {
  KW_DECLARE_IID("3C8A1E52-7D40-4B9F-A6E3-15B2C9D04F72");
  // Every open so far, in order.
  virtual std::vector<KWGlobalValueOpen> Opened() = 0;

 protected:
  ~IKWGlobalValueScript() = default;
};

HRESULT KWCreateGlobalValueService(IKWGlobalValueService** out);
