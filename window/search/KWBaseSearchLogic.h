// The logic behind the search box of both collection windows: the typed text, trimmed and
// lower-cased, becomes the window's keyword and is announced as UI event 27 once typing pauses
// for 200 ms; Enter, once released (after the box took its press), announces it at once and keeps the text as typed in the history, newest
// first, which the drop-down offers with an entry that clears it. Each window's logic saves its
// own history when its own search box goes with its window.
#pragma once

#include <deque>

#include "core/async/KWTimerDelegate.h"
#include "items/base/KWElementEventDelegates.h"
#include "items/base/KWElementEventMap.h"
#include "window/search/IKWSearchLogic.h"

class CKWBaseSearchLogic : public IKWSearchLogic, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWSearchLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWSearchLogic)
  KW_END_INTERFACE_MAP()

  CKWBaseSearchLogic();
  ~CKWBaseSearchLogic() override;
  CKWBaseSearchLogic(const CKWBaseSearchLogic&) = delete;
  CKWBaseSearchLogic& operator=(const CKWBaseSearchLogic&) = delete;

  HRESULT SetSearchCtrl(IKWComboSearchCtrl* ctrl) override;
  HRESULT GetSearchCtrl(IKWComboSearchCtrl** ctrl) override;
  HRESULT SetMaxRecords(DWORD count) override;
  HRESULT GetMaxRecords(DWORD* count) override;
  HRESULT ClearKeyword() override;

  // ---- handlers ----
  HRESULT OnTextChanged(PWEventArgs* args);
  HRESULT OnKeyMessage(DWORD elementId, PWEventArgs* message, DWORD p1, DWORD p2, DWORD p3);
  HRESULT OnItemChosen(PWEventArgs* args);
  HRESULT OnDropDown(PWEventArgs* args);
  HRESULT OnTimer(DWORD timerId);
  HRESULT OnCtrlGone(IPWElement* element);

 private:
  void LoadHistory();
  void SaveHistory();
  void AddRecord(const CKWStringW& typed);
  // Makes the keyword current and announces it now, cancelling a pending announcement.
  void AnnounceNow(const CKWStringW& keyword);
  void Fire(const CKWStringW& keyword);
  void Detach();

  CKWComPtr<IKWComboSearchCtrl> ctrl_;
  CKWStringW keyword_;
  std::deque<CKWStringW> history_;
  DWORD maxRecords_ = 0;
  CKWElementEventMap<CKWBaseSearchLogic> events_;
  CKWComPtr<CKWTimerDelegate<CKWBaseSearchLogic>> timer_;
  CKWComPtr<CKWDestroyDelegate<CKWBaseSearchLogic>> ctrlGone_;
  CKWComPtr<CKWMessageSinkDelegate<CKWBaseSearchLogic>> keySink_;
};
