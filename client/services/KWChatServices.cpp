/*
 * Keeps two process-wide stores behind service objects: a journal of routed links and a map from
 * group code to app ids. The link service appends to the journal and TakeRoutedLinks empties it;
 * SetGroupApps fills the map, and the group service hands out one entry as a list object. One
 * mutex guards both stores, so the services hold no state of their own and several instances see
 * the same data.
 */
#include "client/services/IKWChatServices.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
// Built on first use; callers hold g_mutex for as long as they use the returned reference.
std::vector<Util::ChatServices::RoutedLink>& Routed() {
  static std::vector<Util::ChatServices::RoutedLink> routed;
  return routed;
}
std::map<DWORD, std::vector<UINT64>>& Apps() {
  static std::map<DWORD, std::vector<UINT64>> apps;
  return apps;
}

class CKWLinkRouteService : public IKWLinkRouteService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWLinkRouteService)
  KW_END_INTERFACE_MAP()

  HRESULT Route(CKWStringW routeName, IKWData* routeData, DWORD extra) override {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Routing here means recording: the entry keeps its data object alive until TakeRoutedLinks
    // has fetched it.
    Routed().push_back({routeName.str(), CKWComPtr<IKWData>(routeData), extra});
    return S_OK;
  }
};

class CKWGroupAppList : public IKWGroupAppList, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupAppList)
  KW_END_INTERFACE_MAP()

  DWORD GetCount() override { return static_cast<DWORD>(ids_.size()); }
  HRESULT GetAt(DWORD index, UINT64* appId) override {
    if (!appId) return E_POINTER;
    // With 3 ids the valid indexes are 0 to 2; on a bad index *appId stays untouched.
    if (index >= ids_.size()) return E_INVALIDARG;
    *appId = ids_[index];
    return S_OK;
  }

  std::vector<UINT64> ids_;
};

class CKWGroupAppService : public IKWGroupAppService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupAppService)
  KW_END_INTERFACE_MAP()

  HRESULT GetGroupAppList(DWORD groupCode, DWORD, IKWGroupAppList** out) override {
    if (!out) return E_POINTER;
    CKWObject<CKWGroupAppList>* list = nullptr;
    HRESULT hr = CKWObject<CKWGroupAppList>::Create(&list);
    if (FAILED(hr)) return hr;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      auto it = Apps().find(groupCode);
      // A group without an entry gives an empty list and S_OK. The ids are copied, so a later
      // SetGroupApps does not alter a list already handed out.
      if (it != Apps().end()) list->ids_ = it->second;
    }
    *out = list;
    return S_OK;
  }
};

template <class T, class I>
HRESULT Make(I** out) {
  if (!out) return E_POINTER;
  CKWObject<T>* raw = nullptr;
  HRESULT hr = CKWObject<T>::Create(&raw);
  if (FAILED(hr)) return hr;
  *out = raw;
  return S_OK;
}

}  // namespace

namespace Util {
namespace ChatServices {
HRESULT CreateLinkRouteService(IKWLinkRouteService** out) { return Make<CKWLinkRouteService>(out); }
std::vector<RoutedLink> TakeRoutedLinks() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<RoutedLink> out;
  // Swapping under the lock takes the entries and empties the journal in one step, so no link is
  // returned twice.
  out.swap(Routed());
  return out;
}
HRESULT CreateGroupAppService(IKWGroupAppService** out) { return Make<CKWGroupAppService>(out); }
void SetGroupApps(DWORD groupCode, std::vector<UINT64> appIds) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Apps()[groupCode] = std::move(appIds);
}
void ClearGroupApps() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Apps().clear();
}
}  // namespace ChatServices
}  // namespace Util
