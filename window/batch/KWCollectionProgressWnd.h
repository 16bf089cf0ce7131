// The progress window of the batch operations, built from the skin part "ProgressWnd". The text
// is laid out beside the picture while one is shown and centred in the window when none is.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "client/pw/IPWWidgets.h"
#include "items/base/KWElementEventMap.h"
#include "items/base/KWWindowBase.h"
#include "window/batch/IKWCollectionProgressWnd.h"

class CKWCollectionProgressWnd : public CKWWindowBase<IKWCollectionProgressWnd>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionProgressWnd);
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionProgressWnd)
  KW_END_INTERFACE_MAP()

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

  HRESULT SetTipIcon(const char16_t* path) override;
  HRESULT GetTipIcon(CKWStringW* path) override;
  HRESULT SetTipText(const char16_t* text) override;
  HRESULT GetTipText(CKWStringW* text) override;
  HRESULT SetProgressPos(DWORD pos) override;
  HRESULT GetProgressPos(DWORD* pos) override;
  HRESULT SetProgressRange(DWORD min, DWORD max) override;
  HRESULT GetProgressRange(DWORD* min, DWORD* max) override;
  HRESULT SetButtonText(const char16_t* text) override;
  HRESULT GetButtonText(CKWStringW* text) override;
  HRESULT SetButtonHandler(const char16_t* text, IKWCallback* handler) override;

 private:
  HRESULT OnButtonClick(PWEventArgs* args);
  // Lays the text out for the picture's state once something changed it.
  void LayoutText();

  bool layoutPending_ = false;
  DWORD rangeMin_ = 0;
  std::map<std::u16string, CKWComPtr<IKWCallback>> handlers_;
  CKWComPtr<IPWStatic> text_;
  CKWComPtr<IPWImage> icon_;
  CKWComPtr<IPWButton> button_;
  CKWComPtr<IPWProgress> progress_;
  std::unique_ptr<CKWElementEventMap<CKWCollectionProgressWnd>> events_;
};
