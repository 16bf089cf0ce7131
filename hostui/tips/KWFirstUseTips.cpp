// The success feedback of the editor with its one-time guides, and the mobile-client answer that
// the third guide waits for.
#include "client/basalt/KWStringTable.h"
#include "client/services/IKWConfigService.h"
#include "client/services/IKWMobileStateService.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/reports/DataReport.h"
#include "core/ui/Tips.h"
#include "hostui/serverconfig/CommonServerConfig.h"
#include "hostui/tips/KWCollectionTipsMgr.h"
#include "hostui/tips/KWGuideTable.h"
#include "items/link_view/KWOpenCollectedUrl.h"

namespace {

// Flags in the config section: 0 means not yet, and setFlag writes 1. This first one is only read
// here.
constexpr char kAlreadyOpenCollectionWnd[] = "bAlreadyOpenCollectionWnd";
constexpr char kPopupTipsByFirstUse[] = "bPopupTipsByFirstUse";
constexpr char kPopupTipsByPluginWeb[] = "bPopupTipsByPluginWeb";
constexpr char kPopupPushMobileTips[] = "bPopupPushMobileTips";

// True guarantees a non-null service, so callers use the pointer without testing it again.
bool GetMobileStateService(IKWMobileStateService** out) {
  return CoreGetService(SID_KWMobileStateService, out) && *out;
}

}  // namespace

// Takes one path per call, tried in order: the first-use guide, the web-assistant guide, the
// mobile-client query, the plain success tip. Each of the first three has its own flag, so later
// calls move on down the list.
HRESULT CKWCollectionTipsMgr::ShowFirstUseTips(DWORD x, DWORD y) {
  CKWComPtr<IKWConfigService> config;
  CKWComPtr<IKWData> section;
  if (!GetConfigService(&config) || !config || FAILED(config->OpenSection(kTrovaryConfigSection, &section)) || !section)
    return E_FAIL;
  // The cast brings back negative screen coordinates: 0xFFFFFF9C becomes -100.
  const int px = static_cast<int>(x);
  const int py = static_cast<int>(y);
  auto setFlag = [&](const char* key) {
    section->SetDWord(key, 1);
    config->CommitSection(kTrovaryConfigSection);
  };

  if (section->GetDWord(kAlreadyOpenCollectionWnd) == 0 && section->GetDWord(kPopupTipsByFirstUse) == 0) {
    ShowGuideTipsWnd(GuideContents(kGuideFirstUse));
    setFlag(kPopupTipsByFirstUse);
    CKWDataReport::GetInstance()->ReportGuideTipsByKind(kGuideFirstUse);
    return S_OK;
  }

  bool pushed = false;
  CKWStringW url;
  CCommonServerConfig::GetInstance().GetPushBPGuideWin(&pushed, &url);
  if (pushed && section->GetDWord(kPopupTipsByPluginWeb) == 0) {
    // Flagged before it shows: closed without a press, it never comes again.
    setFlag(kPopupTipsByPluginWeb);
    if (ShowGuideTipsWndEx(GuideContents(kGuideWebAssistant), 0, TRUE) == 1) {
      OpenCollectedUrl(url);
      CKWDataReport::GetInstance()->ReportFirstUseTips();
    }
    return S_OK;
  }

  CKWComPtr<IKWMobileStateService> mobile;
  // Init sits inside the condition so that the delegates are made only when the flag is clear and
  // the service is there. Without a state delegate the plain tip is shown instead.
  if (section->GetDWord(kPopupPushMobileTips) == 0 && GetMobileStateService(&mobile) && (Init(), stateDelegate_)) {
    // Stored before the query, because the answer comes to OnMobileStateResult without coordinates
    // and the success tip needs them.
    tipX_ = px;
    tipY_ = py;
    setFlag(kPopupPushMobileTips);
    mobile->QueryMobileState(stateDelegate_.get());
    return S_OK;
  }

  ShowCollectSuccessTip(px, py);
  return S_OK;
}

HRESULT CKWCollectionTipsMgr::OnMobileStateResult(int kind, IKWData* data) {
  if (kind != kKWMobileAnswerDone || !data) return S_OK;
  switch (data->GetDWord("dwVelaVerStat")) {
    case kKWMobileStateCurrent:
      ShowCollectSuccessTip(tipX_, tipY_);
      break;
    case kKWMobileStateNone:
      // Reported before the modal run, so the guide counts whether or not its button is pressed.
      CKWDataReport::GetInstance()->ReportGuideTipsByKind(kGuideMobileInstall);
      if (ShowGuideTipsWndEx(GuideContents(kGuideMobileInstall), 0, TRUE) == 1)
        OpenCollectedUrl(KWLoadString(u"URL_MOBILE_VELA_INSTALL", GetPlatformModuleName()));
      break;
    case kKWMobileStateOld: {
      CKWDataReport::GetInstance()->ReportGuideTipsByKind(kGuideMobileUpdate);
      if (ShowGuideTipsWndEx(GuideContents(kGuideMobileUpdate), 0, TRUE) == 1) {
        CKWComPtr<IKWMobileStateService> mobile;
        if (GetMobileStateService(&mobile) && pushDelegate_)
          mobile->SendMobileRequest(kKWMobileRequestPushUpdate, pushDelegate_.get());
        // Follows the request at once without waiting for its answer. This guide is not modal, so
        // the handler returns while it is open.
        ShowGuideTipsWnd(GuideContents(kGuideMobileUpdatePushed));
      }
      break;
    }
    default:
      break;
  }
  return S_OK;
}

// The answer to the push request changes nothing; the user has already been shown the guide.
HRESULT CKWCollectionTipsMgr::OnMobilePushResult(int, IKWData*) { return S_OK; }
