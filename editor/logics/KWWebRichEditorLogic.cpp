/*
 * Runs the editor of an independent window from the first edit to the close. The first edit
 * creates a missing draft and starts the timer for the local save; a finished commit goes to
 * CommitDraftsNow, and its answer starts the timer again. An answer to the embedded editor's
 * commit loads the note anew instead. On close, the edited data, the shown mark kept by the base
 * class and the id of the new draft together decide whether the note is processed, kept or
 * deleted.
 */
#include "editor/logics/KWWebRichEditorLogic.h"

#include "client/pw/PWEventIds.h"
#include "core/base/KWCoreServices.h"
#include "core/reports/DataReport.h"
#include "items/base/UiTimerIds.h"
#include "public/ITrovaryMgr.h"

// Handlers are connected before a delegate is registered, so the first event already finds its
// handler. The timer delegate is not registered with the core; it is handed to KWTimer with each
// timeout.
CKWWebRichEditorLogic::CKWWebRichEditorLogic() {
  KWCreateDelegate(editorEvents_, this);
  ConnectHandler(editorEvents_, &CKWWebRichEditorLogic::OnStartEditContent);
  RegisterListener<IKWRichEditorEvents>(editorEvents_);
  KWCreateDelegate(commitEvents_, this);
  ConnectHandler(commitEvents_, &CKWWebRichEditorLogic::OnCommitDraftsComplete);
  RegisterListener<IKWDraftsCommitEvents>(commitEvents_);
  CreateDelegate27(trovaryEvents_, this);
  ConnectHandlerSlot<0>(trovaryEvents_, &CKWWebRichEditorLogic::OnUpdateCollectionImages);
  RegisterListener<ITrovaryEvents>(trovaryEvents_);
  CreateTimerDelegate(timer_, this);
  ConnectHandler(timer_, &CKWWebRichEditorLogic::OnTimer);
}

CKWWebRichEditorLogic::~CKWWebRichEditorLogic() {
  // The sources of calls are cut off before the members go: first the window's close event, then
  // the pending timeout, then the registered listeners. The timeout is erased while timer_ still
  // exists, since the delegate identifies it.
  windowEvents_.UnadviseAll();
  if (timer_) KWTimer::EraseTimerCallback(timer_, kUiTimerEditorLocalSave);
  UnregisterListener<IKWRichEditorEvents>(editorEvents_);
  UnregisterListener<IKWDraftsCommitEvents>(commitEvents_);
  UnregisterListener<ITrovaryEvents>(trovaryEvents_);
  if (timer_) timer_->DisconnectAll();
  ReleaseDelegate(timer_);
}

HRESULT CKWWebRichEditorLogic::SetEntity(IUnknown* entity) {
  const HRESULT hr = CKWDraftEditorLogic::SetEntity(entity);
  CKWComPtr<IPWFrame> frame;
  if (entity) entity->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame));
  CKWComPtr<IPWFrame> window;
  // An entity without a frame or root window is still bound; it merely gets no close handling.
  if (frame && SUCCEEDED(frame->GetRootFrame(&window)) && window) {
    windowEvents_.Advise(CKWComPtr<IPWElement>(window.As<IPWElement>()), kPWEventClosed,
                         &CKWWebRichEditorLogic::OnHandTopWndMsg);
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CKWWebRichEditorLogic::HandDataDone(IKWData* record, const Json::Value&) {
  return CommitRecord(record, &IKWDraftsCommitService::CommitDraftsNow,
                      u"CKWWebRichEditorLogic::HandDataDone!立即同步草稿到server[dwLocalID=%d]..");
}

HRESULT CKWWebRichEditorLogic::ReportCommit(BOOL hasTitle) {
  CKWDataReport* report = CKWDataReport::GetInstance();
  if (hasTitle) {
    report->ReportWebEditorCommitA();
  } else {
    report->ReportWebEditorCommitB();
  }
  report->ReportWebEditorCommit();
  return S_OK;
}

// The listener is registered with the platform core, not with one editor, so the edits of other
// editors can arrive as well and must be filtered out.
bool CKWWebRichEditorLogic::IsOwnEditor(IBaseRichEditor* editor) {
  CKWComPtr<IBaseRichEditor> own = Editor();
  return KWIsSameObject(editor, own);
}

// Started by the first edit and by the answer to this window's own commit. OnTimer does not start
// it again.
void CKWWebRichEditorLogic::StartLocalSaveTimer() {
  if (timer_) KWTimer::SetTimeout(kEditorLocalSaveDelayMs, timer_, kUiTimerEditorLocalSave);
}

HRESULT CKWWebRichEditorLogic::OnStartEditContent(IBaseRichEditor* editor, BOOL) {
  if (!IsOwnEditor(editor)) return S_OK;
  CommitDraftsWhenNoDrafts();
  StartLocalSaveTimer();
  return S_OK;
}

void CKWWebRichEditorLogic::CommitDraftsWhenNoDrafts() {
  const DWORD lid = LocalId();
  CKWComPtr<ITrovaryMgr> mgr;
  CKWComPtr<IKWData> item;
  if (!GetTrovaryMgr(&mgr) || !mgr || FAILED(mgr->GetItem(lid, &item)) || !item) return;
  // An existing draft is never overwritten here; its edits wait for the timer.
  if (item->HasField(ItemKey::Drafts)) return;
  CKWComPtr<IBaseRichEditor> editor = Editor();
  BOOL edited = FALSE;
  if (!editor || FAILED(editor->IsContentEdited(&edited)) || !edited) return;
  CKWComPtr<IKWData> record;
  // FALSE keeps the edited mark, so the timer's SaveEditsLocally still sees these edits and saves
  // what was typed since.
  if (FAILED(GetCommitData(&record, FALSE)) || !record) return;
  mgr->SaveDraft(lid, record, nullptr);
  TROVARY_LOG(kLogDetail, u"CKWWebRichEditorLogic::CommitDraftsWhenNoDrafts!独立窗口编辑：第一次没草稿强制生成一份[dwLocalID=%d]",
              lid);
}

HRESULT CKWWebRichEditorLogic::OnTimer(DWORD timerId) {
  if (timerId != kUiTimerEditorLocalSave) return S_OK;
  // Compared with S_OK because S_FALSE, nothing edited, is a success code too and must not be
  // logged as a save.
  if (SaveEditsLocally() == S_OK)
    TROVARY_LOG(kLogDetail, u"CKWWebRichEditorLogic::OnTimer!定时保存本地[dwLocalID=%d]", LocalId());
  return S_OK;
}

HRESULT CKWWebRichEditorLogic::OnCommitDraftsComplete(DWORD dwLocalID, IKWData* data) {
  CKWComPtr<IKWData> drafts;
  const HRESULT hr =
      AnswerDraft(dwLocalID, data, u"CKWWebRichEditorLogic::OnCommitDraftsComplete!草稿为空[dwLoalID=%d]", drafts);
  // Covers three cases: another note (S_OK), an answer without data (E_FAIL) and an answer without
  // a draft (S_OK).
  if (!drafts) return hr;
  // A draft without dwCommitFrm is taken as the embedded editor's and loaded.
  switch (drafts->GetDWord(ItemKey::dwCommitFrm, 0)) {
    case 0:  // the embedded editor committed this note: show its draft
      Reload(data, drafts);
      break;
    case 1:  // this window's own commit: the next local save counts from now
      StartLocalSaveTimer();
      break;
    default:
      break;
  }
  return hr;
}

HRESULT CKWWebRichEditorLogic::OnUpdateCollectionImages(DWORD dwLocalID, IKWArray* images) {
  return UpdateImagesOf(dwLocalID, images,
                        u"CKWWebRichEditorLogic::OnUpdateCollectionImages!更新正在编辑的HTML图片[dwLocalID=%d]..");
}

HRESULT CKWWebRichEditorLogic::OnHandTopWndMsg(PWEventArgs*) {
  CKWComPtr<IBaseRichEditor> editor = Editor();
  if (editor) {
    const DWORD lid = LocalId();
    // Stays 0 without the service, so a note with a real id is then treated as an already
    // collected one.
    DWORD newDraftId = 0;
    CKWComPtr<IKWDraftsCommitService> service;
    if (GetDraftsCommitService(&service)) service->GetNewDraftLocalID(&newDraftId);
    BOOL hasData = FALSE;
    editor->HasEditData(&hasData);
    const bool shown = IsContentShown(lid) != FALSE;
    // This test comes before both deletions. With hasData FALSE and shown FALSE the note is kept,
    // whether it is the new draft or not; the deleting branches below are thus reached only for a
    // page that has shown its content and is empty.
    if (!hasData && !shown) {
      TROVARY_LOG(kLogDetail, u"CKWWebRichEditorLogic::OnHandTopWndMsg!页面未显示内容, 不删除[dwLocalID=%d]...", lid);
    } else if (lid == newDraftId) {
      if (hasData) {
        HandEditData();
        TROVARY_LOG(kLogDetail, u"CKWWebRichEditorLogic::OnHandTopWndMsg!独立窗口关闭处理数据, 立即同步server[dwLocalID=%d]...",
                    lid);
      } else {
        BOOL mainOpen = FALSE;
        CKWComPtr<ITrovaryMgr> mgr;
        if (GetTrovaryMgr(&mgr) && mgr) mgr->IsMainWndOpen(&mainOpen);
        // While the main window is open the empty new note is kept. mainOpen stays FALSE when
        // there is no manager, which counts as closed.
        if (!mainOpen && service) {
          service->DeleteNoDataItem(lid);
          TROVARY_LOG(kLogDetail,
                      u"CKWWebRichEditorLogic::OnHandTopWndMsg!独立窗口关闭, 新增草稿项数据为空, 内嵌窗口关闭, 删除该项[dwLocalID=%d]...",
                      lid);
        }
      }
    } else if (hasData) {
      BOOL needHand = FALSE;
      editor->IsNeedHandHTML(&needHand);
      // Unlike the new draft, a collected note is processed only when its HTML still needs it, for
      // instance after Reload has called SetNeedHandHTML.
      if (needHand) {
        HandEditData();
        TROVARY_LOG(kLogDetail, u"CKWWebRichEditorLogic::OnHandTopWndMsg!独立窗口关闭处理数据, 立即同步server[dwLocalID=%d]...",
                    lid);
      }
    } else {
      if (service) service->DeleteNoDataItem(lid);
      // With the mark cleared, SaveEditsLocally finds nothing edited and does not save a draft for
      // the note just deleted.
      editor->ResetContentEdited();
      TROVARY_LOG(kLogDetail,
                  u"CKWWebRichEditorLogic::OnHandTopWndMsg!独立窗口关闭, 已收藏项数据为空, 内嵌窗口关闭, 删除该项[dwLocalID=%d]...",
                  lid);
    }
  }
  // Reached from all the branches, and without an editor too, so no local save is left pending
  // after the close.
  if (timer_) KWTimer::EraseTimerCallback(timer_, kUiTimerEditorLocalSave);
  return S_OK;
}
