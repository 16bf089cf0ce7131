// The tip the server pushed, in the status strip: an icon, the tip's text (the frame's text) and
// a link. A click on the link reports it, opens the tip's address when it is a web address and
// counts the click for the tip.
#pragma once

#include "window/statusbar/IKWStatusBar.h"
#include "window/statusbar/KWStatusCtrlBase.h"

class CKWServerPushTipStatusCtrl : public CKWStatusCtrlBase<IKWServerPushTipStatusCtrl>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWServerPushTipStatusCtrl);
  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWServerPushTipStatusCtrl)
  KW_END_INTERFACE_MAP()

  CKWServerPushTipStatusCtrl() : events_(this) {}

  HRESULT Create(IPWFrame* parent, IKWData* params) override;
  HRESULT SetImage(const char16_t* image) override;
  HRESULT SetText(const char16_t* text) override;
  HRESULT GetText(CKWStringW* text) override;
  HRESULT SetJumpText(const char16_t* text) override;
  HRESULT SetUrl(const char16_t* url) override;
  HRESULT FinalDestroy() override;

  HRESULT OnLinkClick(PWEventArgs* args);

 private:
  DWORD tipId_ = 0;
  CKWStringW url_;
  CKWComPtr<IPWStatic> normal_;
  CKWComPtr<IPWStatic> link_;
  CKWComPtr<IPWImage> image_;
  CKWElementEventMap<CKWServerPushTipStatusCtrl> events_;
};
