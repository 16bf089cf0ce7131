// The logic of the editor in an independent editor window: a draft is saved locally a minute
// after editing starts, a finished commit is synchronised with the server at once, and closing
// the window commits the note or deletes it when it holds nothing. A note counts as holding
// nothing only once the page has shown its content: before that the page is merely empty.
#pragma once

#include "core/async/KWEventDelegates.h"
#include "core/async/KWTimerDelegate.h"
#include "editor/logics/KWDraftEditorLogic.h"
#include "editor/logics/KWEditorLogicDelegates.h"
#include "items/base/KWElementEventMap.h"
#include "public/IKWEditorViews.h"

class CKWWebRichEditorLogic : public CKWDraftEditorLogic<IKWWebRichEditorLogic, 1>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWWebRichEditorLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWWebRichEditorLogic)
    KW_INTERFACE_ENTRY(IKWRichEditorLogic)
    KW_INTERFACE_ENTRY(IKWContentShown)
    KW_INTERFACE_ENTRY(IKWDraftLocalSave)
    KW_INTERFACE_ENTRY(IKWEntityLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  CKWWebRichEditorLogic();
  ~CKWWebRichEditorLogic() override;

  // Binds the editor and listens to its window's close.
  HRESULT SetEntity(IUnknown* entity) override;
  HRESULT HandDataDone(IKWData* record, const Json::Value& images) override;
  HRESULT ReportCommit(BOOL hasTitle) override;

  // ---- event handlers ----
  HRESULT OnStartEditContent(IBaseRichEditor* editor, BOOL firstEdit);
  HRESULT OnTimer(DWORD timerId);
  HRESULT OnCommitDraftsComplete(DWORD dwLocalID, IKWData* data);
  HRESULT OnUpdateCollectionImages(DWORD dwLocalID, IKWArray* images);
  HRESULT OnHandTopWndMsg(PWEventArgs* args);

 private:
  void CommitDraftsWhenNoDrafts();
  void StartLocalSaveTimer();
  bool IsOwnEditor(IBaseRichEditor* editor);

  CKWComPtr<CKWRichEditorEventsDelegate<CKWWebRichEditorLogic>> editorEvents_;
  CKWComPtr<CKWDraftsCommitDelegate<CKWWebRichEditorLogic>> commitEvents_;
  CKWComPtr<CKWDelegate27<CKWWebRichEditorLogic>> trovaryEvents_;
  CKWComPtr<CKWTimerDelegate<CKWWebRichEditorLogic>> timer_;
  CKWElementEventMap<CKWWebRichEditorLogic> windowEvents_{this};
  // The note whose content the page has shown since the last load; 0 while it has not.
};
