// The independent editor windows: at most one per note, made, shown, refreshed and closed by
// local id; when the last one closes its placement is kept for the next. One per module
// context, handed down to the drafts code as IKWRichEditWndService; UI thread only.
#pragma once

#include <map>

#include "core/ui/IKWRichEditWndService.h"
#include "editor/windows/EditWndHelpers.h"
#include "editor/windows/IKWRichEditWnd.h"
#include "items/base/KWElementEventMap.h"

class CKWRichEditWndMgr final : public IKWRichEditWndService {
 public:
  static CKWRichEditWndMgr* GetInstance();

  // Shows the note's window (reloaded when it was open), or makes one. A window reloaded keeps
  // what was typed into it: its edits are saved as the note's draft first, and shown again.
  void OpenOrActivate(DWORD dwLocalID, IKWData* item) override;
  BOOL Exists(DWORD dwLocalID) const override;
  // Reloads the note's window without bringing it forward, its edits saved first as above.
  void UpdateItem(DWORD dwLocalID, IKWData* item) override;
  void Close(DWORD dwLocalID) override;
  size_t Count() const { return windows_.size(); }
  // Counted; null when the note has no window.
  CKWComPtr<IKWRichEditWnd> Find(DWORD dwLocalID) const;

  // The caption's title of a note: its draft's, else its summary's, else a cut of its text.
  static CKWStringW TitleOf(IKWData* item);

 private:
  friend class CKWModuleContext;
  CKWRichEditWndMgr();
  ~CKWRichEditWndMgr();
  CKWRichEditWndMgr(const CKWRichEditWndMgr&) = delete;
  CKWRichEditWndMgr& operator=(const CKWRichEditWndMgr&) = delete;

  CKWComPtr<IKWRichEditWnd> CreateEditWnd(IKWData* item);
  // Saves the window's edits as the note's draft; the note to load then: as the store has it
  // after a save, else `item`.
  static CKWComPtr<IKWData> SaveEdits(DWORD dwLocalID, IKWRichEditWnd* window, IKWData* item);
  HRESULT OnWndEvent(DWORD eventId, IPWElement* sender, PWEventArgs* args);

  std::map<DWORD, CKWComPtr<IKWRichEditWnd>> windows_;
  CKWEditWndCloseWatch closeWatch_;
  CKWElementEventMap<CKWRichEditWndMgr> events_{this};
};
