// The download's notice in the status strip: an icon and "Trovary_Download_StatusTip" followed
// by the file's name; a click on the text calls the window back with the item's id.
#pragma once

#include "window/statusbar/IKWStatusBar.h"
#include "window/statusbar/KWStatusCtrlBase.h"

class CFileDownLoadStatusCtrl : public CKWStatusItemCtrlBase<IKWFileDownLoadStatusCtrl>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWFileDownLoadStatusCtrl);
  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWFileDownLoadStatusCtrl)
  KW_END_INTERFACE_MAP()

  HRESULT Create(IPWFrame* parent, IKWData* params) override;
  HRESULT SetFileName(const char16_t* name) override;

 private:
  CKWStringW fileName_;
};
