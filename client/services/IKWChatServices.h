// Two services of the client that the chat's collect entries use: the link route, through which
// a click on a link in a chat's tip line passes, and the group applications, the applications a
// group lists. Stand-ins of both live here: the route records what it was handed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWGuid.h"
#include "client/com/KWUnknown.h"

inline constexpr GUID SID_KWLinkRouteService = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E50");
inline constexpr GUID SID_KWGroupAppService = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E51");

struct IKWLinkRouteService : IUnknown {
  KW_DECLARE_IID("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E52");
  virtual HRESULT Route(CKWStringW routeName, IKWData* routeData, DWORD extra) = 0;

 protected:
  ~IKWLinkRouteService() = default;
};

struct IKWGroupAppList : IUnknown {
  KW_DECLARE_IID("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E53");
  virtual DWORD GetCount() = 0;
  virtual HRESULT GetAt(DWORD index, UINT64* appId) = 0;

 protected:
  ~IKWGroupAppList() = default;
};

struct IKWGroupAppService : IUnknown {
  KW_DECLARE_IID("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E54");
  virtual HRESULT GetGroupAppList(DWORD groupCode, DWORD flags, IKWGroupAppList** out) = 0;

 protected:
  ~IKWGroupAppService() = default;
};

namespace Util {
namespace ChatServices {
// The routes the stand-in's link route was handed, oldest first.
struct RoutedLink {
  std::u16string name;
  CKWComPtr<IKWData> data;
  DWORD extra = 0;
};
HRESULT CreateLinkRouteService(IKWLinkRouteService** out);
std::vector<RoutedLink> TakeRoutedLinks();
// A group-application service that answers each group code with the applications given.
HRESULT CreateGroupAppService(IKWGroupAppService** out);
void SetGroupApps(DWORD groupCode, std::vector<UINT64> appIds);
void ClearGroupApps();
}  // namespace ChatServices
}  // namespace Util
