// The points that lead to the collection window: the client's link route, the main panel's
// commands and the open-window event; and the web clip, answered without effect.
#include "client/services/IKWChatServices.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/reports/DataReport.h"
#include "hostui/extmgr/TrovaryExtMgr.h"
#include "public/ITrovaryMgr.h"

// The route service is fetched before the arguments are looked at, so a client without it gets
// E_FAIL whatever the link is. A link with the collection's name and GUID fires the open event and
// is still passed on to the service, whose result is the one returned.
HRESULT CTrovaryExtMgr::OnLinkRoute(CKWStringW routeName, IKWData* routeData, DWORD extra) {
  CKWComPtr<IKWLinkRouteService> service;
  if (!CoreGetService(SID_KWLinkRouteService, &service) || !service) return E_FAIL;
  if (!routeData) return E_FAIL;
  if (routeName == u"strLinkRouteName" && routeData->GetGuid("guidLink") == kLinkGuid)
    FireTrovaryEvent(u"OpenTrovaryWnd()", [](ITrovaryEvents* listener) { listener->OpenTrovaryWnd(); });
  return service->Route(routeName, routeData, extra);
}

HRESULT CTrovaryExtMgr::OnCollectionWndOpened() {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr) || !mgr) return S_FALSE;
  DWORD opened = 0;
  // The flag is written only while it is missing or zero, so later openings read it and write
  // nothing.
  if (!ConfigGetDword("bAlreadyOpenCollectionWnd", &opened) || opened == 0) ConfigSetDword("bAlreadyOpenCollectionWnd", 1);
  mgr->ShowMainWnd();
  return S_OK;
}

// A null or unknown command is answered S_OK, and so is a known one when no manager is there: the
// result of OnCollectionWndOpened is dropped on purpose of that uniform answer.
HRESULT CTrovaryExtMgr::OnPanelCommand(const GUID* command) {
  if (!command) return S_OK;
  if (*command == KWPanelCmd::Open) {
    OnCollectionWndOpened();
  } else if (*command == KWPanelCmd::NewItem) {
    CKWComPtr<ITrovaryMgr> mgr;
    if (GetTrovaryMgr(&mgr) && mgr) mgr->ShowMainWndForNewItem(FALSE);
    CKWDataReport::GetInstance()->ReportExtHandlerA();
  } else if (*command == KWPanelCmd::Third) {
    CKWDataReport::GetInstance()->ReportExtHandlerB();
  }
  return S_OK;
}

HRESULT CTrovaryExtMgr::OnWebClipCommand(CKWStringW, CKWStringW, IKWData*) { return S_OK; }
