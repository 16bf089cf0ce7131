// The drafts manager: the drafts commit service behind which the editor logics save and commit
// the notes they edit. It stores each commit as the item's draft, saves the note in the embedded
// editor locally 60 s after editing starts, and hands each committed draft to the UI task
// manager for upload, at once or 60 s after its last commit (one timer per draft, kept by the
// nested agent). Over the storage capacity a committed draft is marked 9 instead. UI thread only.
#pragma once

#include "client/basalt/KWModuleObject.h"
#include "core/async/KWEventDelegates.h"
#include "core/async/KWSafeDelegate.h"
#include "core/async/KWTimerDelegate.h"
#include "editor/logics/KWEditorLogicDelegates.h"
#include "items/base/IKWEventHandler.h"
#include "public/IKWDraftsCommitService.h"
#include "public/IKWRichEditor.h"

class CKWAppHtmlDraftsMgr : public IKWDraftsCommitService,
                            public IKWEventHandler,
                            public IKWModuleObject,
                            public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWDraftsCommitService);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDraftsCommitService)
    KW_INTERFACE_ENTRY(IKWEventHandler)
    KW_INTERFACE_ENTRY(IKWModuleObject)
  KW_END_INTERFACE_MAP()

  // The per-draft sync timers: each pending upload is one timer whose id is the draft's local id.
  class CDraftsAgent {
   public:
    enum Mode : DWORD { kNow = 0, kTimed = 1 };
    CDraftsAgent();
    ~CDraftsAgent();
    CDraftsAgent(const CDraftsAgent&) = delete;
    CDraftsAgent& operator=(const CDraftsAgent&) = delete;

    void AddTask(DWORD dwLocalID, DWORD mode);
    void CancelTask(DWORD dwLocalID);
    HRESULT OnTimer(DWORD dwLocalID);

   private:
    void QueueHtmlTask(DWORD dwLocalID);
    CKWComPtr<CKWTimerDelegate<CDraftsAgent>> timer_;
  };

  CKWAppHtmlDraftsMgr();
  ~CKWAppHtmlDraftsMgr() override;

  // IKWDraftsCommitService.
  HRESULT SetMainWnd(DWORD hwnd) override;
  HRESULT SyncAllDataNow(DWORD bLoadFromDb) override;
  HRESULT CommitDraftsNow(DWORD dwLocalID, IKWData* record) override;
  HRESULT CommitDrafts(DWORD dwLocalID, IKWData* record) override;
  HRESULT SaveDrafts(DWORD dwLocalID, IKWData* record) override;
  HRESULT DeleteNoDataItem(DWORD dwLocalID) override;
  HRESULT GetNewDraftLocalID(DWORD* dwLocalID) override;
  HRESULT SyncAllDataNowOverCapacity(DWORD bFetchByOpenWnd) override;

  // IKWEventHandler: the collection window's UI events.
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

  // IKWModuleObject.
  HRESULT Init() override;
  HRESULT Uninit() override;

  // Starts a new note: the rich-text logic makes its placeholder item.
  HRESULT CreateNewDraft();
  void CancelAllDraftTasks();
  void TrySyncAllDrafts();

  // The new-note button: shows the empty new note when there is one, else starts one.
  HRESULT OnClickNewNote();
  // What becomes of the edited note when the user leaves it (KWAppHtmlDraftsMgrDecisions.cpp).
  void HandEditorDraftsOnNewNote();
  void HandEditorDraftsOnSyncData();
  void HandEditorDraftsOnChangeItem();
  void HandEditorDraftsOnSelFolder();
  void HandEditorDraftsOnCategoryChange(DWORD oldCategory, DWORD newCategory);
  void HandEditorDraftsOnCloseWnd();
  // Has the editor logic process and commit the page's HTML when the flag says it needs it.
  bool CommitIfNeedHandHTML(BOOL needHandHTML);
  void SetEditorEditable(BOOL editable);
  void FocusEditor();

  // Handlers.
  HRESULT OnStartEditContent(IBaseRichEditor* editor, BOOL firstEdit);
  HRESULT OnTimer(DWORD id);
  HRESULT OnTrovaryWndClosing();
  HRESULT OnCommitDraftsCB_Now(int code, IKWData* data);
  HRESULT OnCommitDraftsCB_Timed(int code, IKWData* data);
  HRESULT OnCommitDraftsCB_Local(int code, IKWData* data);
  HRESULT OnNewDraftId(int code, IKWData* data);
  HRESULT OnNewDraftCreated(int code, IKWData* data);

 private:
  // The embedded editor at the moment of a decision: its note, whether it holds data, and whether
  // its page has shown that note (before that, an empty editor says nothing about it).
  struct Editing {
    CKWComPtr<IBaseRichEditor> view;
    CKWComPtr<IKWRichEditorLogic> logic;
    DWORD cur = 0;
    bool hasData = false;
    bool shown = false;
  };
  // The log lines of a decision; newGone null where a deleted new note is not looked for.
  struct LeaveTexts {
    const char16_t* newGone;
    const char16_t* newEmpty;
    const char16_t* newCommitted;
    const char16_t* windowOpen;
    const char16_t* emptyDeleted;
    const char16_t* committed;
  };
  static bool TakeEditing(Editing& e);
  bool Commit(Editing& e);
  void LeaveEditedNote(Editing& e, const LeaveTexts& t);
  void LeaveCollectedNote(Editing& e, const char16_t* windowOpen, const char16_t* emptyDeleted,
                          const char16_t* committed);
  void DeleteIfEmpty(const Editing& e, DWORD dwLocalID, const char16_t* logText);
  void EraseLocalSave();
  void OnDeleteItem(DWORD dwLocalID);
  void SaveClickedItem(DWORD dwLocalID, const char16_t* logText);
  void OnDoubleClickItem(DWORD dwLocalID);
  void OnUpdateItemContent(DWORD dwLocalID);
  void OnRedoTask(DWORD dwLocalID);

  // The embedded editor view and its logic; false when either is missing.
  static bool EditorOf(CKWComPtr<IBaseRichEditor>& view, CKWComPtr<IKWRichEditorLogic>& logic);
  template <class F>
  void ForEachAnswerSink(F&& f);
  static DWORD GetEditorItemId();
  static bool IsHtmlEditItem(DWORD dwLocalID);
  static bool IsEmptyDraft(DWORD dwLocalID);
  // The lids of the unsynced drafts without the empty ones; false when no list came.
  static bool NonEmptyUnsyncedDrafts(DWORD bLoadFromDb, bool log, CKWComPtr<IKWArray>& out);
  DWORD SaveDraftLocally();
  void CommitDraftsWhenNoDrafts(DWORD dwLocalID);
  void FireUIEvent(DWORD id, DWORD p2, IKWData* data);
  void RefreshDraftRow(DWORD dwLocalID);
  void ArmLocalSave();
  // The answer's lid, or 0 when the answer is not one to act on.
  static DWORD AnswerLid(int code, IKWData* data);
  static void FireCommitComplete(DWORD dwLocalID, IKWData* data);

  DWORD dwNewDraftId_ = 0;
  DWORD hMainWnd_ = 0;
  CKWComPtr<CKWRichEditorEventsDelegate<CKWAppHtmlDraftsMgr>> editorEvents_;
  CKWComPtr<CKWDelegate27<CKWAppHtmlDraftsMgr>> trovaryEvents_;
  CKWComPtr<CKWTimerDelegate<CKWAppHtmlDraftsMgr>> timer_;
  CKWComPtr<CKWSafeDelegate<CKWAppHtmlDraftsMgr>> commitNow_;
  CKWComPtr<CKWSafeDelegate<CKWAppHtmlDraftsMgr>> commitTimed_;
  CKWComPtr<CKWSafeDelegate<CKWAppHtmlDraftsMgr>> commitLocal_;
  CKWComPtr<CKWSafeDelegate<CKWAppHtmlDraftsMgr>> newDraftId_;
  CKWComPtr<CKWSafeDelegate<CKWAppHtmlDraftsMgr>> newDraftCreated_;
  CDraftsAgent* agent_ = nullptr;
};
