/*
 * Builds the mobile-client guide, reports the build and the button press to the report listeners,
 * and opens the download page on a press.
 */
#include "hostui/tips/KWCollectionTipsWndForVelaTab.h"

#include "client/basalt/KWReportListener.h"
#include "client/basalt/KWStringTable.h"
#include "core/base/KWNamedEvents.h"
#include "core/base/KWResources.h"
#include "items/link_view/KWOpenCollectedUrl.h"

void FireTipReport(const char16_t* reportId) {
  FireReportEvent(u"OnReport", [&](IKWReportListener* listener) { listener->OnReport(reportId); });
}

HRESULT CKWCollectionTipsWndForVelaTab::OnCreate(IKWData* attributes, IKWData* data) {
  CKWTipWindowBase::OnCreate(attributes, data);
  if (FAILED(BuildPart(u"CollectionTipsWndForVelaTab"))) return E_FAIL;
  // Sent only after the build has succeeded, so a failed window leaves no report.
  FireTipReport(u"0X8004CA7");
  CKWComPtr<IPWButton> button;
  // Without the button the window still opens, only no click is handled.
  if (FindChildButton(this, u"GuideTips_Btn", &button)) AdviseButton(button, &CKWCollectionTipsWndForVelaTab::OnButtonClick);
  return S_OK;
}

HRESULT CKWCollectionTipsWndForVelaTab::OnButtonClick(PWEventArgs*) {
  FireTipReport(u"0X8004CA8");
  OpenCollectedUrl(KWLoadString(u"URL_Download_MOBILEVELA", GetPlatformModuleName()));
  Close(kPWAnswerOk);
  return S_OK;
}
