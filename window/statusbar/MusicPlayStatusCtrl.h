// The playing voice item's notice in the status strip: an icon and the play state followed by the
// item's name; a click on the text calls the window back with the item's id.
#pragma once

#include "window/statusbar/IKWStatusBar.h"
#include "window/statusbar/KWStatusCtrlBase.h"

class CMusicPlayStatusCtrl : public CKWStatusItemCtrlBase<IKWMusicPlayStatusCtrl>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWMusicPlayStatusCtrl);
  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWMusicPlayStatusCtrl)
  KW_END_INTERFACE_MAP()

  HRESULT Create(IPWFrame* parent, IKWData* params) override;
  HRESULT SetPlayState(const char16_t* state) override;
  HRESULT SetSongName(const char16_t* name) override;

 private:
  void ShowState();

  CKWStringW playState_;
  CKWStringW songName_;
};
