/*
 * Builds the pushed tip's panel, fills its parts and handles a click on its link. Create looks up
 * the parts and hooks the click; the setters then write into those parts. A setter whose part is
 * missing still returns S_OK and its value is dropped, so Create must run first, while the address
 * is kept in url_ in either case.
 */
#include "window/statusbar/KWServerPushTipStatusCtrl.h"

#include "core/reports/DataReport.h"
#include "hostui/serverconfig/CommonServerConfig.h"
#include "items/link_view/KWOpenCollectedUrl.h"

HRESULT CKWServerPushTipStatusCtrl::Create(IPWFrame* parent, IKWData* params) {
  HRESULT hr = BuildPanel(parent, u"ServerPushTipStatus");
  if (FAILED(hr)) return hr;
  FindChildStatic(PanelElement(), u"ServerPushTipNormal", &normal_);
  FindChildStatic(PanelElement(), u"ServerPushTipLink", &link_);
  FindChildImage(PanelElement(), u"ServerPushTipImage", &image_);
  CKWComPtr<IPWElement> link = link_.As<IPWElement>();
  // A skin without the link part leaves the tip without a click handler, which is no error.
  if (link) events_.Advise(link, kPWEventClick, &CKWServerPushTipStatusCtrl::OnLinkClick);
  if (params) tipId_ = params->GetDWord("dwID");
  return S_OK;
}

HRESULT CKWServerPushTipStatusCtrl::SetImage(const char16_t* image) {
  if (image_) image_->SetImage(image ? image : u"");
  return S_OK;
}

HRESULT CKWServerPushTipStatusCtrl::SetText(const char16_t* text) {
  if (normal_) normal_->SetStaticText(text ? text : u"");
  return S_OK;
}

HRESULT CKWServerPushTipStatusCtrl::GetText(CKWStringW* text) {
  if (!text) return E_POINTER;
  if (!normal_) {
    *text = CKWStringW();
    return S_OK;
  }
  return normal_->GetStaticText(text);
}

HRESULT CKWServerPushTipStatusCtrl::SetJumpText(const char16_t* text) {
  if (link_) link_->SetStaticText(text ? text : u"");
  return S_OK;
}

HRESULT CKWServerPushTipStatusCtrl::SetUrl(const char16_t* url) {
  url_ = url ? url : u"";
  return S_OK;
}

HRESULT CKWServerPushTipStatusCtrl::FinalDestroy() {
  // The click handler comes off before the parts it is attached to are released.
  events_.UnadviseAll();
  normal_ = nullptr;
  link_ = nullptr;
  image_ = nullptr;
  return CKWStatusCtrlBase::FinalDestroy();
}

HRESULT CKWServerPushTipStatusCtrl::OnLinkClick(PWEventArgs*) {
  CKWDataReport::GetInstance()->ReportServerPushTipClick();
  // The address comes from the server: only a web address is opened.
  if (!url_.IsEmpty()) OpenCollectedUrl(url_);
  // The click is counted for the tip even when it has no address.
  CCommonServerConfig::GetInstance().IncClickedCount(tipId_);
  return S_OK;
}
