/*
 * Carries an edited note from the embedded editor into its stored draft and on to the upload
 * queue. The service's three saves all end in SaveDraft and differ mainly in the answer sink they
 * pass, and that sink decides what follows: an upload now, an upload after a wait, or another
 * local save. The nested agent turns the first two into tasks for the UI task manager. The paths
 * share dwNewDraftId_, the one new note that is held at the top of the list. Init connects the
 * handlers before events or answers can reach them, and Uninit undoes that.
 */
#include "editor/drafts/KWAppHtmlDraftsMgr.h"

#include <memory>

#include "client/basalt/KWTimer.h"
#include "client/granite/KWContact.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/ItemTypes.h"
#include "core/codes/LogLevels.h"
#include "core/records/ItemRecord.h"
#include "core/reports/DataReport.h"
#include "core/stored/ItemHelpers.h"
#include "editor/drafts/DraftsMgrAccess.h"
#include "editor/logics/KWDraftsCommitAccess.h"
#include "editor/uitasks/KWAppTaskMgr.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiTimerIds.h"
#include "items/viewfactories/KWViewHolders.h"
#include "public/ITrovaryMgr.h"

namespace {

// UpdateItemRow modes.
constexpr DWORD kRowStatus = 1;
constexpr DWORD kRowDraft = 5;
// A new note stays on top of the list until it is committed.
constexpr UINT64 kTopLocalTime = 0x7FFFFFFFFFFFFFFFull;
constexpr DWORD kUiEventSelectDraft = 3;
constexpr DWORD kNewNoteCategory = 2;
// The collection window's closing notice among the ITrovaryEvents slots.
constexpr size_t kCloseTrovaryWndSlot = 8;

using drafts::ItemOf;
using drafts::Mgr;

// Gives 0 for a missing item, for an item without a status record and for a stored 0 alike, so
// callers can't tell these apart.
DWORD StatusOf(IKWData* item) {
  CKWComPtr<IKWData> status;
  if (!item || FAILED(item->GetData(ItemKey::Status, &status)) || !status) return 0;
  return status->GetDWord(ItemKey::dwStatus);
}

// Creates the status record when the item has none. The item must not be null, so callers test it
// first.
void SetStatus(IKWData* item, DWORD value) {
  CKWComPtr<IKWData> status;
  if (SUCCEEDED(item->GetOrCreateData(ItemKey::Status, &status)) && status) status->SetDWord(ItemKey::dwStatus, value);
}

// A failed query leaves the count at 0, so the draft is treated as one not yet retried.
DWORD ReUploadCount(ITrovaryMgr* mgr, DWORD lid) {
  DWORD count = 0;
  mgr->GetReUploadCount(lid, &count);
  return count;
}

// Marks the item over capacity once, and has its row show it.
void MarkOverCapacity(ITrovaryMgr* mgr, DWORD lid) {
  CKWComPtr<IKWData> item = ItemOf(lid);
  // The early return keeps repeated over-capacity passes from updating a row that already shows
  // this state.
  if (!item || StatusOf(item.get()) == ItemStatus_StorageFull) return;
  SetStatus(item.get(), ItemStatus_StorageFull);
  mgr->UpdateItemRow(lid, kRowStatus);
}

}  // namespace

// ---- CDraftsAgent ----

CKWAppHtmlDraftsMgr::CDraftsAgent::CDraftsAgent() {
  // The agent connects its timer here, while the manager's own handlers wait for Init.
  CreateTimerDelegate(timer_, this);
  ConnectHandler(timer_, &CDraftsAgent::OnTimer);
}

CKWAppHtmlDraftsMgr::CDraftsAgent::~CDraftsAgent() {
  // The handler is cut before the delegate is released, so no timer call can reach a destroyed
  // agent.
  DisconnectHandlers(timer_);
  ReleaseDelegate(timer_);
}

// The mode picks between queueing now and waiting, and any other value does nothing. In the timed
// case, with the 60 s delay, commits at 0 s and 40 s leave a single timer that fires at 100 s. The
// local id is the timer id, so different drafts don't disturb each other's wait.
void CKWAppHtmlDraftsMgr::CDraftsAgent::AddTask(DWORD dwLocalID, DWORD mode) {
  if (!timer_) return;
  if (mode == kNow) {
    // A wait still running for this draft is dropped first, otherwise it would queue the same
    // draft a second time later.
    KWTimer::EraseTimerCallback(timer_.get(), dwLocalID);
    QueueHtmlTask(dwLocalID);
    TROVARY_LOG(kLogProgress, u"CKWAppHtmlDraftsMgr::CDraftsAgent::AddTask!立即同步任务添加[dwLocalID=%d]", dwLocalID);
  } else if (mode == kTimed) {
    // Each commit restarts the draft's wait.
    KWTimer::EraseTimerCallback(timer_.get(), dwLocalID);
    KWTimer::SetTimeout(kDraftSyncDelayMs, timer_.get(), dwLocalID);
  }
}

// A draft can be in the task manager's queue, waiting on its timer, or both, so both places are
// cleared. The task manager may not exist yet, and the timer is erased even then.
void CKWAppHtmlDraftsMgr::CDraftsAgent::CancelTask(DWORD dwLocalID) {
  if (CKWAppTaskMgr* tasks = CKWAppTaskMgr::Find()) tasks->RemoveTask(dwLocalID);
  if (timer_) KWTimer::EraseTimerCallback(timer_.get(), dwLocalID);
}

// Runs when a draft's wait ends. If the embedded editor is on that same note with unsaved edits,
// they are saved before the upload is queued. With no embedded view the upload is queued directly.
HRESULT CKWAppHtmlDraftsMgr::CDraftsAgent::OnTimer(DWORD dwLocalID) {
  CKWComPtr<IBaseRichEditor> view;
  CKWComPtr<IKWRichEditorLogic> logic;
  CKWComPtr<IKWCollectionView> held;
  if (CKWEmbedViewHolder::Exists()) CKWEmbedViewHolder::GetInstance()->GetView(&held);
  if (held) {
    // A view whose logic is no editor logic is left alone.
    if (!EditorOf(view, logic)) return S_OK;
    DWORD editing = 0;
    logic->GetItemId(&editing);
    BOOL hasData = FALSE, edited = FALSE;
    view->HasEditData(&hasData);
    view->IsContentEdited(&edited);
    CKWComPtr<IKWData> record;
    CKWComPtr<IKWDraftsCommitService> service;
    // All conditions must hold before saving. The id test matters because the user may have moved
    // to another note during the wait, and that note's content must not be stored under this
    // draft's id.
    if (editing == dwLocalID && hasData && edited && SUCCEEDED(logic->GetCommitData(&record, TRUE)) && record &&
        GetDraftsCommitService(&service))
      service->SaveDrafts(dwLocalID, record.get());
  }
  QueueHtmlTask(dwLocalID);
  TROVARY_LOG(kLogProgress, u"CKWAppHtmlDraftsMgr::CDraftsAgent::OnTimer!定时同步任务添加[dwLocalID=%d]", dwLocalID);
  return S_OK;
}

// Last step of both the immediate and the timed path. It shows the row as uploading and hands the
// task manager the draft's id, its uuid and a copy of the item.
void CKWAppHtmlDraftsMgr::CDraftsAgent::QueueHtmlTask(DWORD dwLocalID) {
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  CKWComPtr<IKWData> item = ItemOf(dwLocalID);
  // The item may be gone since the timer was set: nothing to upload.
  if (!mgr || !item) return;
  SetStatus(item.get(), ItemStatus_Uploading);
  mgr->UpdateItemRow(dwLocalID, kRowStatus);
  const CKWStringW cid = item->GetString(ItemKey::uuidId);
  // The task gets a clone instead of the item itself, taken after the status was set. Without a
  // clone nothing is queued.
  CKWComPtr<IKWData> copy;
  if (FAILED(item->Clone(&copy)) || !copy) return;
  CKWAppTaskMgr::GetInstance()->AddTask(CKWAppTaskMgr::kHtmlTask, dwLocalID, cid.c_str(), copy.get());
}

// ---- CKWAppHtmlDraftsMgr ----

template <class F>
void CKWAppHtmlDraftsMgr::ForEachAnswerSink(F&& f) {
  // Runs one step over all five answer sinks, so creating, disconnecting and releasing cannot miss
  // one. A new sink must be added to this list and connected in Init. std::addressof gives the
  // address of the smart pointer itself even if its & operator is overloaded for out-parameters.
  for (CKWComPtr<CKWSafeDelegate<CKWAppHtmlDraftsMgr>>* sink :
       {std::addressof(commitNow_), std::addressof(commitTimed_), std::addressof(commitLocal_),
        std::addressof(newDraftId_), std::addressof(newDraftCreated_)})
    f(*sink);
}

// Only creates the delegates. They stay without handlers until Init.
CKWAppHtmlDraftsMgr::CKWAppHtmlDraftsMgr() : agent_(new CDraftsAgent()) {
  KWCreateDelegate(editorEvents_, this);
  CreateDelegate27(trovaryEvents_, this);
  CreateTimerDelegate(timer_, this);
  ForEachAnswerSink([this](CKWComPtr<CKWSafeDelegate<CKWAppHtmlDraftsMgr>>& sink) { CreateSafeDelegate(sink, this); });
}

CKWAppHtmlDraftsMgr::~CKWAppHtmlDraftsMgr() {
  // The agent goes first; its destructor disconnects its own timer, so no draft timer can fire
  // into a half-destroyed manager.
  delete agent_;
  ReleaseDelegate(editorEvents_);
  ReleaseDelegate(trovaryEvents_);
  ReleaseDelegate(timer_);
  ForEachAnswerSink([](CKWComPtr<CKWSafeDelegate<CKWAppHtmlDraftsMgr>>& sink) { ReleaseSafeDelegate(sink); });
}

// Handlers are connected before the two event delegates are registered with the core, so the first
// event already finds its handler. Any handler added here needs its counterpart in Uninit.
HRESULT CKWAppHtmlDraftsMgr::Init() {
  ConnectHandlerSlot<0>(editorEvents_, &CKWAppHtmlDraftsMgr::OnStartEditContent);
  ConnectHandler(timer_, &CKWAppHtmlDraftsMgr::OnTimer);
  ConnectHandlerSlot<kCloseTrovaryWndSlot>(trovaryEvents_, &CKWAppHtmlDraftsMgr::OnTrovaryWndClosing);
  ConnectSafeHandler(commitNow_, &CKWAppHtmlDraftsMgr::OnCommitDraftsCB_Now);
  ConnectSafeHandler(commitTimed_, &CKWAppHtmlDraftsMgr::OnCommitDraftsCB_Timed);
  ConnectSafeHandler(commitLocal_, &CKWAppHtmlDraftsMgr::OnCommitDraftsCB_Local);
  ConnectSafeHandler(newDraftId_, &CKWAppHtmlDraftsMgr::OnNewDraftId);
  ConnectSafeHandler(newDraftCreated_, &CKWAppHtmlDraftsMgr::OnNewDraftCreated);
  if (editorEvents_)
    CoreRegisterExtension(KW_IID(IKWRichEditorEvents), static_cast<IKWRichEditorEvents*>(editorEvents_.get()));
  if (trovaryEvents_) CoreRegisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(trovaryEvents_.get()));
  return S_OK;
}

// Reverses Init: the delegates are first taken out of the core's extension lists, then lose their
// handlers. The delegates themselves live on until the destructor.
HRESULT CKWAppHtmlDraftsMgr::Uninit() {
  if (editorEvents_)
    CoreUnregisterExtension(KW_IID(IKWRichEditorEvents), static_cast<IKWRichEditorEvents*>(editorEvents_.get()));
  if (trovaryEvents_) CoreUnregisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(trovaryEvents_.get()));
  DisconnectHandlers(editorEvents_);
  DisconnectHandlers(trovaryEvents_);
  DisconnectHandlers(timer_);
  ForEachAnswerSink([](CKWComPtr<CKWSafeDelegate<CKWAppHtmlDraftsMgr>>& sink) { DisconnectSafeHandler(sink); });
  return S_OK;
}

// ---- Shared steps ----

bool CKWAppHtmlDraftsMgr::EditorOf(CKWComPtr<IBaseRichEditor>& view, CKWComPtr<IKWRichEditorLogic>& logic) {
  if (!CKWEmbedViewHolder::Exists()) return false;
  CKWComPtr<IKWCollectionView> held;
  CKWEmbedViewHolder::GetInstance()->GetView(&held);
  if (!held) return false;
  CKWComPtr<IUnknown> unknown;
  if (FAILED(held->GetLogic(&unknown)) || !unknown) return false;
  view = held.As<IBaseRichEditor>();
  logic = unknown.As<IKWRichEditorLogic>();
  return view && logic;
}

// 0 means that no editor is available, and callers compare it with local ids on that basis.
DWORD CKWAppHtmlDraftsMgr::GetEditorItemId() {
  CKWComPtr<IBaseRichEditor> view;
  CKWComPtr<IKWRichEditorLogic> logic;
  DWORD lid = 0;
  if (EditorOf(view, logic)) logic->GetItemId(&lid);
  return lid;
}

// An item whose deletion was requested counts as no longer editable even while it still exists.
// LeaveEditedNote relies on this to notice a new note that was deleted.
bool CKWAppHtmlDraftsMgr::IsHtmlEditItem(DWORD dwLocalID) {
  CKWComPtr<IKWData> item = ItemOf(dwLocalID);
  if (!item) return false;
  const DWORD type = item->GetDWord(ItemKey::dwContentType);
  return (type == 1 || type == 2) && StatusOf(item.get()) != ItemStatus_DeleteRequested;
}

bool CKWAppHtmlDraftsMgr::IsEmptyDraft(DWORD dwLocalID) { return IsDraftEmpty(dwLocalID) != FALSE; }

// Filters the manager's list in place. The log flag is for callers that report the drafts they
// skip. A true result can still come with an empty list, so callers that need work to do also
// check the count.
bool CKWAppHtmlDraftsMgr::NonEmptyUnsyncedDrafts(DWORD bLoadFromDb, bool log, CKWComPtr<IKWArray>& out) {
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  CKWComPtr<IKWArray> lids;
  if (!mgr || FAILED(mgr->GetUnsyncedDraftLids(&lids, bLoadFromDb ? TRUE : FALSE)) || !lids) return false;
  // The index moves on only when an entry is kept. With lids 4, 7, 9 and 7 empty, removing index 1
  // slides 9 into its place, and the next pass tests index 1 again.
  for (size_t i = 0; i < lids->GetCount();) {
    const DWORD lid = lids->GetDWord(i);
    if (!IsEmptyDraft(lid)) {
      ++i;
      continue;
    }
    if (log) TROVARY_LOG(kLogProgress, u"CKWAppHtmlDraftsMgr::SyncAllDataNow!过滤掉空草稿[dwLocalID=%d]..", lid);
    lids->RemoveAt(i);
  }
  out = lids;
  return true;
}

// Saves the editor's current note without asking for an upload, and returns its id. It returns 0
// when there was nothing to save: no editor, a note that is not editable HTML, no edits, or no
// commit data. Callers use the result to decide whether to log.
DWORD CKWAppHtmlDraftsMgr::SaveDraftLocally() {
  CKWComPtr<IBaseRichEditor> view;
  CKWComPtr<IKWRichEditorLogic> logic;
  if (!EditorOf(view, logic)) return 0;
  DWORD lid = 0;
  logic->GetItemId(&lid);
  BOOL edited = FALSE;
  view->IsContentEdited(&edited);
  if (!IsHtmlEditItem(lid) || !edited) return 0;
  CKWComPtr<IKWData> record;
  if (FAILED(logic->GetCommitData(&record, TRUE)) || !record) return 0;
  SaveDrafts(lid, record.get());
  return lid;
}

// Events are keyed by window. The embedded view's window is used when there is a view, and the
// handle given to SetMainWnd is the fallback.
void CKWAppHtmlDraftsMgr::FireUIEvent(DWORD id, DWORD p2, IKWData* data) {
  DWORD key = hMainWnd_;
  CKWComPtr<IKWCollectionView> held;
  if (CKWEmbedViewHolder::Exists()) CKWEmbedViewHolder::GetInstance()->GetView(&held);
  if (held) held->GetHWND(&key);
  CKWEventCenter::GetInstance()->Fire(key, id, p2, u"", data);
}

void CKWAppHtmlDraftsMgr::RefreshDraftRow(DWORD dwLocalID) {
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  if (!mgr) return;
  // A save of the new note sets the top time again, so the note keeps its place in the list while
  // it is being written.
  if (dwLocalID == dwNewDraftId_) mgr->SetLocalTime(dwLocalID, kTopLocalTime);
  mgr->UpdateItemRow(dwLocalID, kRowDraft);
}

// One fixed timer id serves the embedded editor, since it edits one note at a time. The note is
// looked up when the timer fires, not now.
void CKWAppHtmlDraftsMgr::ArmLocalSave() {
  if (timer_) KWTimer::SetTimeout(kEditorLocalSaveDelayMs, timer_.get(), kUiTimerEditorLocalSave);
}

// ---- IKWDraftsCommitService ----

HRESULT CKWAppHtmlDraftsMgr::SetMainWnd(DWORD hwnd) {
  hMainWnd_ = hwnd;
  return S_OK;
}

// For commits that must be uploaded without a wait. The work goes on in OnCommitDraftsCB_Now once
// the draft is stored.
HRESULT CKWAppHtmlDraftsMgr::CommitDraftsNow(DWORD dwLocalID, IKWData* record) {
  CKWDataReport::GetInstance()->ReportSaveDraft();
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->SaveDraft(dwLocalID, record, commitNow_.get());
  return S_OK;
}

// For ordinary commits. OnCommitDraftsCB_Timed starts or restarts the draft's wait, or marks the
// draft when the storage is full.
HRESULT CKWAppHtmlDraftsMgr::CommitDrafts(DWORD dwLocalID, IKWData* record) {
  CKWDataReport::GetInstance()->ReportSaveDraft();
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->SaveDraft(dwLocalID, record, commitTimed_.get());
  return S_OK;
}

// Stores only. Its answer handler queues no upload, and the save is not counted in the report.
HRESULT CKWAppHtmlDraftsMgr::SaveDrafts(DWORD dwLocalID, IKWData* record) {
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->SaveDraft(dwLocalID, record, commitLocal_.get());
  return S_OK;
}

// Removes a note that turned out empty. The pending upload and the local save are stopped first,
// so neither can act on the item afterwards. The item goes if it has no uuid, or if it has both
// content and a draft; with a uuid but only one of the two it is kept.
HRESULT CKWAppHtmlDraftsMgr::DeleteNoDataItem(DWORD dwLocalID) {
  agent_->CancelTask(dwLocalID);
  if (timer_) KWTimer::EraseTimerCallback(timer_.get(), kUiTimerEditorLocalSave);
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  CKWComPtr<IKWData> item = ItemOf(dwLocalID);
  if (mgr && item) {
    if (item->GetString(ItemKey::uuidId).IsEmpty()) {
      mgr->DeleteItem(dwLocalID, TRUE);
      TROVARY_LOG(kLogProgress, u"CKWAppHtmlDraftsMgr::DeleteNoDataItem!本地新增草稿, 删除[dwLocalID=%d]..", dwLocalID);
    } else if (item->HasField(ItemKey::Content) && item->HasField(ItemKey::Drafts)) {
      mgr->DeleteItem(dwLocalID, TRUE);
      TROVARY_LOG(kLogProgress, u"CKWAppHtmlDraftsMgr::DeleteNoDataItem!已收藏项, 删除[dwLocalID=%d]..", dwLocalID);
    }
  }
  // The id is cleared even when the item was already gone or was kept, so the next click on the
  // new-note button starts a fresh note.
  if (dwLocalID == dwNewDraftId_) dwNewDraftId_ = 0;
  return S_OK;
}

// The value is 0 while there is no new note.
HRESULT CKWAppHtmlDraftsMgr::GetNewDraftLocalID(DWORD* dwLocalID) {
  if (!dwLocalID) return E_POINTER;
  *dwLocalID = dwNewDraftId_;
  return S_OK;
}

// Queues every non-empty unsynced draft at once, within its retry limit. E_FAIL also covers the
// case where there is nothing to sync.
HRESULT CKWAppHtmlDraftsMgr::SyncAllDataNow(DWORD bLoadFromDb) {
  TROVARY_LOG(kLogProgress, u"CKWAppHtmlDraftsMgr::SyncAllDataNow！同步所有草稿.");
  CKWComPtr<IKWArray> lids;
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  if (!mgr || !NonEmptyUnsyncedDrafts(bLoadFromDb, true, lids) || lids->GetCount() == 0) return E_FAIL;
  for (size_t i = 0; i < lids->GetCount(); ++i) {
    const DWORD lid = lids->GetDWord(i);
    const DWORD count = ReUploadCount(mgr.get(), lid);
    // The count is raised before each queueing. A draft one below the limit is queued a last time
    // and reaches the limit, and later calls pass over it.
    if (count >= CKWAppTaskMgr::kMaxReUploadCount) continue;
    mgr->SetReUploadCount(lid, count + 1);
    agent_->AddTask(lid, CDraftsAgent::kNow);
  }
  return S_OK;
}

// The counterpart of SyncAllDataNow for a full storage: the same drafts are taken out of the queue
// and marked, and none is uploaded. Cancelling comes first, so no waiting timer later sets a
// marked draft back to uploading.
HRESULT CKWAppHtmlDraftsMgr::SyncAllDataNowOverCapacity(DWORD bFetchByOpenWnd) {
  CKWComPtr<IKWArray> lids;
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  if (!mgr || !NonEmptyUnsyncedDrafts(bFetchByOpenWnd, true, lids) || lids->GetCount() == 0) return E_FAIL;
  for (size_t i = 0; i < lids->GetCount(); ++i) {
    const DWORD lid = lids->GetDWord(i);
    agent_->CancelTask(lid);
    MarkOverCapacity(mgr.get(), lid);
  }
  return S_OK;
}

void CKWAppHtmlDraftsMgr::CancelAllDraftTasks() {
  CKWComPtr<IKWArray> lids;
  if (!NonEmptyUnsyncedDrafts(0, false, lids)) return;
  for (size_t i = 0; i < lids->GetCount(); ++i) agent_->CancelTask(lids->GetDWord(i));
}

// Picks the sync path by free capacity. When the capacity query writes nothing, hasFree stays
// FALSE and no upload is queued here, only a UI event is fired.
void CKWAppHtmlDraftsMgr::TrySyncAllDrafts() {
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  if (!mgr) return;
  mgr->FetchUserInfo(nullptr, nullptr);
  BOOL hasFree = FALSE;
  mgr->HasFreeCapacity(&hasFree);
  if (hasFree)
    SyncAllDataNow(0);
  else
    FireUIEvent(25, 0, nullptr);
}

// ---- Commit answers ----

DWORD CKWAppHtmlDraftsMgr::AnswerLid(int code, IKWData* data) {
  if (code != kCallbackStored || !data) return 0;
  return data->GetDWord(ItemKey::dwId);
}

void CKWAppHtmlDraftsMgr::FireCommitComplete(DWORD dwLocalID, IKWData* data) {
  FireEvent<IKWDraftsCommitEvents>(u"OnCommitDraftsComplete(dwLocalID, pDataCB)",
                                   [dwLocalID, data](IKWDraftsCommitEvents* l) { l->OnCommitDraftsComplete(dwLocalID, data); });
}

// An answer that is not a stored one is ignored with S_OK, while a stored one without data is an
// error. The other commit handlers do the same.
HRESULT CKWAppHtmlDraftsMgr::OnCommitDraftsCB_Now(int code, IKWData* data) {
  if (code != kCallbackStored) return S_OK;
  if (!data) return E_FAIL;
  const DWORD lid = AnswerLid(code, data);
  // This must come before dwNewDraftId_ is cleared below, because RefreshDraftRow compares with it
  // to keep the new note on top.
  RefreshDraftRow(lid);
  agent_->AddTask(lid, CDraftsAgent::kNow);
  if (lid == dwNewDraftId_) {
    dwNewDraftId_ = 0;
    TROVARY_LOG(kLogDetail, u"CKWAppHtmlDraftsMgr::OnCommitDraftsCB_Now!来自独立窗口的新增草稿数据立即同步[dwLocalID=%d]..",
                lid);
  }
  FireCommitComplete(lid, data);
  return S_OK;
}

HRESULT CKWAppHtmlDraftsMgr::OnCommitDraftsCB_Timed(int code, IKWData* data) {
  if (code != kCallbackStored) return S_OK;
  if (!data) return E_FAIL;
  const DWORD lid = AnswerLid(code, data);
  // Capacity is checked at each commit. A full storage gets no timer: the capacity notice is
  // shown, the draft is marked and the user info is fetched again. The listeners hear of the
  // commit either way, since the draft is stored.
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) {
    BOOL hasFree = FALSE;
    mgr->HasFreeCapacity(&hasFree);
    if (hasFree) {
      agent_->AddTask(lid, CDraftsAgent::kTimed);
    } else {
      mgr->ShowCapacity();
      MarkOverCapacity(mgr.get(), lid);
      mgr->FetchUserInfo(nullptr, nullptr);
    }
    mgr->UpdateItemRow(lid, kRowDraft);
  }
  FireCommitComplete(lid, data);
  return S_OK;
}

// Together with OnTimer this forms the repeating local save: a stored local save arms the next
// one. The chain ends when SaveDraftLocally finds no edits, since then no answer comes, and
// OnStartEditContent starts it again.
HRESULT CKWAppHtmlDraftsMgr::OnCommitDraftsCB_Local(int code, IKWData* data) {
  if (code != kCallbackStored) return S_OK;
  if (!data) return E_FAIL;
  const DWORD lid = AnswerLid(code, data);
  RefreshDraftRow(lid);
  CKWComPtr<IKWData> drafts;
  if (SUCCEEDED(data->GetData(ItemKey::Drafts, &drafts)) && drafts && drafts->GetDWord(ItemKey::dwCommitFrm) == 0)
    ArmLocalSave();
  FireCommitComplete(lid, data);
  return S_OK;
}

// ---- New note ----

HRESULT CKWAppHtmlDraftsMgr::CreateNewDraft() {
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  if (!mgr) return S_OK;
  DWORD folder = 0;
  mgr->GetSelectedFolder(&folder);
  // 0xFFFFFFFF is not kept as a folder id for the note; folder 0 is used instead.
  if (folder == 0xFFFFFFFF) folder = 0;
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  if (!data) return E_OUTOFMEMORY;
  data->SetDWord("dwAuthorUin", Util::Contact::GetSelfUin());
  data->SetDWord("dwChatFrameId", 0);
  data->SetDWord("dwFolderId", folder);
  data->SetInt(ItemKey::nChatType, 1);
  data->SetDWord(ItemKey::dwCategory, kNewNoteCategory);
  data->SetInterface("infCB", newDraftId_.get());
  CKWComPtr<IKWData> drafts;
  data->GetOrCreateData(ItemKey::Drafts, &drafts);
  mgr->OnDraftsHandled(ItemType_RichText, data.get(), newDraftCreated_.get());
  return S_OK;
}

// The one place where dwNewDraftId_ gets a new note's id. The other assignments clear it.
HRESULT CKWAppHtmlDraftsMgr::OnNewDraftId(int code, IKWData* data) {
  if (code != kCallbackStored) return S_OK;
  if (!data) return E_FAIL;
  dwNewDraftId_ = data->GetDWord(ItemKey::dwId);
  return S_OK;
}

// The note gets its top time before it is selected and its row drawn, so it appears at the head of
// the list from the start.
HRESULT CKWAppHtmlDraftsMgr::OnNewDraftCreated(int code, IKWData* data) {
  if (code != kCallbackStored) return S_OK;
  if (!data) return 1;
  const DWORD lid = data->GetDWord(ItemKey::dwId);
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  if (!mgr) return S_OK;
  mgr->SetLocalTime(lid, kTopLocalTime);
  CKWComPtr<IKWData> select;
  Util::Data::CreateKWData(&select);
  if (select) select->SetDWord("bNewDrafts", 1);
  FireUIEvent(kUiEventSelectDraft, lid, select.get());
  mgr->UpdateItemRow(lid, kRowDraft);
  return S_OK;
}

// ---- Editing ----

void CKWAppHtmlDraftsMgr::CommitDraftsWhenNoDrafts(DWORD dwLocalID) {
  CKWComPtr<IKWData> item = ItemOf(dwLocalID);
  CKWComPtr<IBaseRichEditor> view;
  CKWComPtr<IKWRichEditorLogic> logic;
  if (!item || item->HasField(ItemKey::Drafts) || !EditorOf(view, logic)) return;
  BOOL edited = FALSE;
  view->IsContentEdited(&edited);
  if (dwLocalID != GetEditorItemId() || !IsHtmlEditItem(dwLocalID) || !edited) return;
  CKWComPtr<IKWData> record;
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  if (FAILED(logic->GetCommitData(&record, FALSE)) || !record || !mgr) return;
  // No answer sink is passed, so none of the commit handlers runs: this save starts no timer,
  // queues no upload and fires no completion event.
  mgr->SaveDraft(dwLocalID, record.get(), nullptr);
  TROVARY_LOG(kLogDetail, u"CKWAppHtmlDraftsMgr::CommitDraftsWhenNoDrafts!内嵌编辑：第一次没草稿强制生成一份[dwLocalID=%d]",
              dwLocalID);
}

HRESULT CKWAppHtmlDraftsMgr::OnStartEditContent(IBaseRichEditor* editor, BOOL firstEdit) {
  (void)firstEdit;
  CKWComPtr<IKWCollectionView> held;
  if (CKWEmbedViewHolder::Exists()) CKWEmbedViewHolder::GetInstance()->GetView(&held);
  CKWComPtr<IBaseRichEditor> shared = held ? held.As<IBaseRichEditor>() : nullptr;
  // Editors other than the embedded one are ignored, because the local save works only on the
  // embedded view. The null test comes first, as a null editor would otherwise equal a missing
  // view.
  if (!editor || editor != shared.get()) return S_OK;
  CKWComPtr<IBaseRichEditor> view;
  CKWComPtr<IKWRichEditorLogic> logic;
  if (EditorOf(view, logic)) {
    const DWORD lid = GetEditorItemId();
    // The new note is left out; CreateNewDraft already gave its data a draft record.
    if (lid != dwNewDraftId_) CommitDraftsWhenNoDrafts(lid);
  }
  ArmLocalSave();
  TROVARY_LOG(kLogDetail, u"CKWAppHtmlDraftsMgr::OnStartEditContent!启动保存本地草稿的定时器...");
  return S_OK;
}

HRESULT CKWAppHtmlDraftsMgr::OnTimer(DWORD id) {
  if (id != kUiTimerEditorLocalSave) return S_OK;
  if (const DWORD lid = SaveDraftLocally())
    TROVARY_LOG(kLogDetail, u"CKWAppHtmlDraftsMgr::OnTimer!定时保存本地[dwLocalID=%d]", lid);
  return S_OK;
}
