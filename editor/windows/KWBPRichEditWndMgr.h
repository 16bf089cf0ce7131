// The editor windows of pages from the browser plug-in: any number at once, each shown where the
// last editor window was left; a page with attachments tells once, 300 ms after its window
// opened, that they are not collected (until the user ticks "Don't show again"); when the last
// one closes its placement is kept for the next. One per module context; UI thread only.
#pragma once

#include <vector>

#include "core/async/KWTimerDelegate.h"
#include "editor/windows/EditWndHelpers.h"
#include "editor/windows/IKWBPRichEditWnd.h"
#include "items/base/KWElementEventMap.h"

inline constexpr char kAttachmentNoPromptKey[] = "bAuttchemntNoPrompt";

class CKWBPRichEditWndMgr final {
 public:
  static constexpr DWORD kAttachmentPromptDelayMs = 300;
  static constexpr DWORD kAttachmentPromptStyle = 0x40;

  static CKWBPRichEditWndMgr* GetInstance();

  // A new window for the page's record (nothing for a null one).
  void OpenEditWnd(IKWData* record);
  size_t Count() const { return windows_.size(); }
  // Counted; null past the last window. In the order they were opened.
  CKWComPtr<IKWBPRichEditWnd> Window(size_t index) const;

  // The caption's title of a page: its title, else its sub-title, else a cut of its brief.
  static CKWStringW TitleOf(IKWData* record);

 private:
  friend class CKWModuleContext;
  CKWBPRichEditWndMgr();
  ~CKWBPRichEditWndMgr();
  CKWBPRichEditWndMgr(const CKWBPRichEditWndMgr&) = delete;
  CKWBPRichEditWndMgr& operator=(const CKWBPRichEditWndMgr&) = delete;

  CKWComPtr<IKWBPRichEditWnd> CreateBPEditWnd(IKWData* record);
  HRESULT OnWndEvent(DWORD eventId, IPWElement* sender, PWEventArgs* args);
  // The attachment prompt of the window whose handle is the timer's id.
  HRESULT OnTimer(DWORD hwnd);
  bool IsOpenWindow(DWORD hwnd) const;

  std::vector<CKWComPtr<IKWBPRichEditWnd>> windows_;
  CKWEditWndCloseWatch closeWatch_;
  CKWElementEventMap<CKWBPRichEditWndMgr> events_{this};
  CKWComPtr<CKWTimerDelegate<CKWBPRichEditWndMgr>> timer_;
};
