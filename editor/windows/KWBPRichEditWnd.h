// The editor window of a page from the browser plug-in: the editor window with a complete and a
// cancel button. Complete commits the page; any other way out asks whether to save it first
// (with the kind's text), and a commit the logic refuses (too long a text, or a note the
// collection manager did not take) or a prompt closed without a choice keeps the window open.
// Complete is enabled only while the editor holds content within the length limit.
#pragma once

#include "core/async/KWDelegate.h"
#include "editor/windows/IKWBPRichEditWnd.h"
#include "editor/windows/KWBaseRichEditWnd.h"
#include "items/base/KWElementEventMap.h"
#include "public/IKWBPRichEditWndCloseRequest.h"

using KWBPCloseRequestSlots = KWDelegateSlots<&IKWBPRichEditWndCloseRequest::OnForceClose>;

template <class Owner>
class CKWBPCloseRequestDelegate final
    : public CKWDelegate<IKWBPRichEditWndCloseRequest, KWBPCloseRequestSlots, Owner> {
  using Base = CKWDelegate<IKWBPRichEditWndCloseRequest, KWBPCloseRequestSlots, Owner>;

 public:
  using Base::Base;
  HRESULT OnForceClose() override { return this->template Call<0>(); }
};

class CKWBPRichEditWnd : public CKWBaseRichEditWndT<IKWBPRichEditWnd>, public CKWObjectRoot {
  using Base = CKWBaseRichEditWndT<IKWBPRichEditWnd>;

 public:
  static constexpr CLSID kCLSID = KW_IID(IKWBPRichEditWnd);
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWBPRichEditWnd)
    KW_INTERFACE_ENTRY(IKWRichEditWnd)
  KW_END_INTERFACE_MAP()

  // How the user left the window.
  enum CloseMode : DWORD { kCloseComplete = 0, kCloseCancel = 1, kCloseOther = 2 };
  // The save prompt's answers: its first and second button, or closed without a choice.
  static constexpr int kAnswerSave = 13;
  static constexpr int kAnswerDiscard = 14;
  static constexpr int kAnswerClosed = 2;
  static constexpr DWORD kSavePromptStyle = 0x49;

  CKWBPRichEditWnd();
  ~CKWBPRichEditWnd() override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override;
  HRESULT OnExceedLimitLenText(int exceedLen) override;
  HRESULT OnHasEditContentChange(BOOL hasContent) override;
  HRESULT SetCollectType(DWORD kind) override;

  DWORD CloseModeForTest() const { return closeMode_; }

  // ---- event handlers ----
  HRESULT OnCancelClick(PWEventArgs* args);
  HRESULT OnCompleteClick(PWEventArgs* args);
  HRESULT ForceClose();

 private:
  void UpdateCompleteBtn();
  // The close request's answer: true lets the window close.
  bool HandleCloseRequest();
  // The commit of the page; false when the logic refused it (the window then stays open).
  bool Commit(IKWRichEditorLogic* logic);
  int AskSave();
  void ReportClose();
  void DropCloseListener();

  CKWComPtr<IPWFrame> completeBtn_;
  CKWElementEventMap<CKWBPRichEditWnd> events_{this};
  CKWComPtr<CKWBPCloseRequestDelegate<CKWBPRichEditWnd>> closeRequest_;
  DWORD closeMode_ = kCloseOther;
  bool closing_ = false;
  DWORD collectKind_ = 2;
};
