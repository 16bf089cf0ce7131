// What the drafts manager does with the note being edited when the user leaves it through the
// collection window (new note, sync, another row, folder or category, closing), and the window's
// row actions. An empty editor counts as "no data" only once its page has shown the note: before
// that an empty page says nothing, and a note is never deleted for it.
#include "core/base/KWCoreLog.h"
#include "core/base/KWModuleContext.h"
#include "core/codes/LogLevels.h"
#include "core/records/ItemRecord.h"
#include "core/reports/DataReport.h"
#include "core/stored/ItemHelpers.h"
#include "core/ui/IKWRichEditWndService.h"
#include "editor/drafts/DraftsMgrAccess.h"
#include "editor/drafts/KWAppHtmlDraftsMgr.h"
#include "editor/logics/KWDraftEditorLogic.h"
#include "items/base/UiEventIds.h"
#include "items/base/UiTimerIds.h"
#include "public/ITrovaryMgr.h"

// Joins the pieces at compile time: adjacent literals merge and take the u prefix. Both arguments
// must therefore be string literals, not variables.
#define DRAFTS_LOG_TEXT(handler, text) u"CKWAppHtmlDraftsMgr::" handler "!" text

namespace {

constexpr DWORD kAllCategories = 0;
constexpr DWORD kNotesCategory = 0x800;
// The default for a category missing from the event. If both are missing, 128 equals 128 and the
// event is handled as no change of category.
constexpr DWORD kNoCategory = 128;

using drafts::ItemOf;
using drafts::Mgr;

IKWRichEditWndService* EditWindows() { return CKWModuleContext::Service<IKWRichEditWndService>(); }

// Id 0 stands for no note, and a missing window service means that no window is open.
bool HasEditWindow(DWORD dwLocalID) {
  IKWRichEditWndService* windows = EditWindows();
  return dwLocalID != 0 && windows && windows->Exists(dwLocalID);
}

// True for a move between all items and notes in either direction, 0 to 0x800 or back. From 0 to
// any other category it is false.
bool IsNotesSwitch(DWORD oldCategory, DWORD newCategory) {
  return (oldCategory == kAllCategories && newCategory == kNotesCategory) ||
         (oldCategory == kNotesCategory && newCategory == kAllCategories);
}

}  // namespace

// Takes a snapshot for one decision. It is not updated when the editor changes, so take it right
// before acting on it. False means that there is no editor and nothing to decide.
bool CKWAppHtmlDraftsMgr::TakeEditing(Editing& e) {
  if (!EditorOf(e.view, e.logic)) return false;
  e.logic->GetItemId(&e.cur);
  BOOL hasData = FALSE;
  e.view->HasEditData(&hasData);
  e.hasData = hasData != FALSE;
  CKWComPtr<IKWContentShown> shown = e.logic.As<IKWContentShown>();
  // A logic without this interface counts as not having shown the note. An empty editor then leads
  // to keeping the note, not to deleting it.
  e.shown = shown && shown->IsContentShown(e.cur);
  return true;
}

// True says only that the logic was asked to process its page, not that a draft has been stored.
bool CKWAppHtmlDraftsMgr::CommitIfNeedHandHTML(BOOL needHandHTML) {
  CKWComPtr<IBaseRichEditor> view;
  CKWComPtr<IKWRichEditorLogic> logic;
  if (!needHandHTML || !EditorOf(view, logic)) return false;
  logic->HandEditData();
  return true;
}

// Returns false when the page has nothing that needs processing. The callers then write no commit
// line, and LeaveEditedNote leaves the new note's id in place.
bool CKWAppHtmlDraftsMgr::Commit(Editing& e) {
  BOOL need = FALSE;
  e.view->IsNeedHandHTML(&need);
  return CommitIfNeedHandHTML(need);
}

void CKWAppHtmlDraftsMgr::SetEditorEditable(BOOL editable) {
  CKWComPtr<IBaseRichEditor> view;
  CKWComPtr<IKWRichEditorLogic> logic;
  if (!EditorOf(view, logic)) return;
  BOOL now = FALSE;
  view->GetContentEditable(&now);
  // Both sides are reduced to true or false first, since any nonzero BOOL means true. The editor
  // is touched only on a real change.
  if ((now != FALSE) != (editable != FALSE)) view->SetContentEditable(editable);
}

// Does nothing while the editor is read-only, so a caller that wants to start editing must call
// SetEditorEditable first.
void CKWAppHtmlDraftsMgr::FocusEditor() {
  CKWComPtr<IBaseRichEditor> view;
  CKWComPtr<IKWRichEditorLogic> logic;
  if (!EditorOf(view, logic)) return;
  BOOL editable = FALSE;
  view->GetContentEditable(&editable);
  if (editable) view->SetFocus();
}

// Drops only the pending local save; the drafts' upload timers belong to the agent and go on.
void CKWAppHtmlDraftsMgr::EraseLocalSave() {
  if (timer_) KWTimer::EraseTimerCallback(timer_.get(), kUiTimerEditorLocalSave);
}

// For the note in the editor the caller must already know that the editor holds no data, since
// only the shown flag is tested here. With note 12 in the editor and not yet shown, 12 is kept.
// For note 15 at that moment, the stored draft of 15 decides.
void CKWAppHtmlDraftsMgr::DeleteIfEmpty(const Editing& e, DWORD dwLocalID, const char16_t* logText) {
  // The editor's emptiness speaks only for the note its page has shown; a note the editor does not
  // show is deleted only while its stored draft is empty.
  const bool empty = dwLocalID == e.cur ? e.shown : IsDraftEmpty(dwLocalID) != FALSE;
  if (!empty) {
    TROVARY_LOG(kLogDetail, DRAFTS_LOG_TEXT("DeleteIfEmpty", "页面未显示内容, 不删除[dwLocalID=%d].."), dwLocalID);
    return;
  }
  TROVARY_LOG(kLogDetail, logText, dwLocalID);
  DeleteNoDataItem(dwLocalID);
}

// Settles the note for the new-note, sync and row-change cases. A new note that is empty is kept
// along with its id, so OnClickNewNote can show it again. Once a filled one is committed its id is
// cleared, and it is then treated like any other note.
void CKWAppHtmlDraftsMgr::LeaveEditedNote(Editing& e, const LeaveTexts& t) {
  const DWORD lid = e.cur;
  if (dwNewDraftId_ != 0 && lid == dwNewDraftId_) {
    // This test comes before the data test, so a new note that was deleted is only forgotten and
    // not saved again.
    if (t.newGone && !IsHtmlEditItem(lid)) {
      dwNewDraftId_ = 0;
      TROVARY_LOG(kLogDetail, t.newGone, lid);
      return;
    }
    if (!e.hasData) {
      SaveDraftLocally();
      TROVARY_LOG(kLogDetail, t.newEmpty, lid);
    } else if (Commit(e)) {
      dwNewDraftId_ = 0;
      TROVARY_LOG(kLogDetail, t.newCommitted, lid);
    }
    return;
  }
  LeaveCollectedNote(e, t.windowOpen, t.emptyDeleted, t.committed);
}

void CKWAppHtmlDraftsMgr::LeaveCollectedNote(Editing& e, const char16_t* windowOpen, const char16_t* emptyDeleted,
                                             const char16_t* committed) {
  const DWORD lid = e.cur;
  // Items of another kind, missing items and those with a requested deletion are left untouched.
  if (!IsHtmlEditItem(lid)) return;
  if (!e.hasData) {
    // An empty editor does not delete a note that is also open in its own window, because that
    // window still works on it.
    if (HasEditWindow(lid)) {
      SaveDraftLocally();
      TROVARY_LOG(kLogDetail, windowOpen, lid);
    } else {
      DeleteIfEmpty(e, lid, emptyDeleted);
    }
  } else if (Commit(e)) {
    TROVARY_LOG(kLogDetail, committed, lid);
  }
}

void CKWAppHtmlDraftsMgr::HandEditorDraftsOnNewNote() {
#define T(text) DRAFTS_LOG_TEXT("HandEditorDraftsOnNewNote", text)
  // The first text is null, so this path does not check whether the new note was deleted.
  static const LeaveTexts texts{nullptr,
                                T("新增草稿项数据为空, 什么都不做[dwLocalID=%d].."),
                                T("新增草稿项数据不空, 处理该项数据, 定时同步server[dwLocalID=%d].."),
                                T("独立窗口打开, 提交草稿[dwLocalID=%d].."),
                                T("已收藏项数据为空, 删除该项[dwLocalID=%d].."),
                                T("已收藏项数据不空, 处理该项数据, 定时同步server[dwLocalID=%d]..")};
#undef T
  Editing e;
  if (TakeEditing(e)) LeaveEditedNote(e, texts);
}

void CKWAppHtmlDraftsMgr::HandEditorDraftsOnSyncData() {
#define T(text) DRAFTS_LOG_TEXT("HandEditorDraftsOnSyncData", text)
  static const LeaveTexts texts{nullptr,
                                T("新增草稿数据为空, 什么也不做[dwLocalID=%d]"),
                                T("新增草稿处理数据, 立即同步server[dwLocalID=%d]"),
                                T("独立窗口打开, 提交草稿[dwLocalID=%d]"),
                                T("已收藏项数据为空, 删除该项[dwLocalID=%d]"),
                                T("已收藏项数据不空, 处理该项数据,  立即同步server[dwLocalID=%d]")};
#undef T
  Editing e;
  // The snapshot and the decision are the same as for a new note; the text set only supplies the
  // log lines.
  if (TakeEditing(e)) LeaveEditedNote(e, texts);
}

void CKWAppHtmlDraftsMgr::HandEditorDraftsOnChangeItem() {
#define T(text) DRAFTS_LOG_TEXT("HandEditorDraftsOnChangeItem", text)
  // Here the first text is given: on a row change the new note may be the one just deleted, and
  // its id has to be forgotten.
  static const LeaveTexts texts{T("新增草稿被删除[dwLocalID=%d]"),
                                T("新增草稿数据为空, 什么也不做[dwLocalID=%d]"),
                                T("新增草稿处理数据, 定时同步server[dwLocalID=%d]"),
                                T("独立窗口打开, 提交草稿[dwLocalID=%d]"),
                                T("已收藏项数据为空, 删除该项[dwLocalID=%d]"),
                                T("已收藏项数据不空, 处理该项数据, 定时同步server[dwLocalID=%d]")};
#undef T
  Editing e;
  if (TakeEditing(e)) LeaveEditedNote(e, texts);
}

void CKWAppHtmlDraftsMgr::HandEditorDraftsOnSelFolder() {
  Editing e;
  if (!TakeEditing(e)) return;
  // The id is cleared even for an empty note. After a folder change it is an ordinary note, and
  // the next click on the new-note button makes another.
  if (dwNewDraftId_ != 0 && e.cur == dwNewDraftId_) dwNewDraftId_ = 0;
  if (!IsHtmlEditItem(e.cur)) return;
  // Another folder never deletes the note: an empty one is kept as it is.
  if (!e.hasData) {
    SaveDraftLocally();
    TROVARY_LOG(kLogDetail, DRAFTS_LOG_TEXT("HandEditorDraftsOnSelFolder", "没有数据，强制提交草稿[dwLocalID=%d]"), e.cur);
  } else if (Commit(e)) {
    TROVARY_LOG(kLogDetail,
                DRAFTS_LOG_TEXT("HandEditorDraftsOnSelFolder", "已收藏项数据不空, 处理该项数据,  立即同步server[dwLocalID=%d]"),
                e.cur);
  }
}

// The new note, when it is in the editor, follows the same rule as in LeaveEditedNote: kept while
// empty, released once committed. Whether the switch is between all items and notes changes only
// the log text there.
void CKWAppHtmlDraftsMgr::HandEditorDraftsOnCategoryChange(DWORD oldCategory, DWORD newCategory) {
#define T(text) DRAFTS_LOG_TEXT("HandEditorDraftsOnCategoryChange", text)
  Editing e;
  if (!TakeEditing(e)) return;
  const bool notes = IsNotesSwitch(oldCategory, newCategory);
  if (dwNewDraftId_ != 0 && e.cur == dwNewDraftId_) {
    if (!e.hasData) {
      SaveDraftLocally();
      TROVARY_LOG(kLogDetail,
                  notes ? T("切换笔记分类, 新增草稿数据为空, 什么也不做[dwLocalID=%d]")
                        : T("切换非笔记分类, 新增草稿数据为空, 什么也不做[dwLocalID=%d]"),
                  e.cur);
    } else if (Commit(e)) {
      dwNewDraftId_ = 0;
      TROVARY_LOG(kLogDetail,
                  notes ? T("切换笔记分类, 新增草稿数据不空, 处理该项数据, 立即同步serevr[dwLocalID=%d]")
                        : T("切换非笔记分类, 新增草稿数据不空, 处理该项数据, 立即同步serevr[dwLocalID=%d]"),
                  e.cur);
    }
    return;
  }
  // A new note exists but the editor is on another one. On leaving the all or notes category for a
  // different one, the editor's edits are saved first. Old 0x800 and new 2 qualifies, while old
  // 0x800 and new 0 is a notes switch and does not. The new note keeps its id.
  if (dwNewDraftId_ != 0 && (oldCategory == kAllCategories || oldCategory == kNotesCategory) && !notes) {
    SaveDraftLocally();
    TROVARY_LOG(kLogDetail, T("切换分类[old=%d->new=%d], 新增草稿数据为空, 什么也不做[dwLocalID=%d]"), oldCategory,
                newCategory, dwNewDraftId_);
  }
  LeaveCollectedNote(e, T("独立窗口打开, 提交草稿[dwLocalID=%d]"), T("已收藏项数据为空, 删掉该项[dwLocalID=%d]"),
                     T("已收藏项数据不空, 处理该项数据, 定时同步server[dwLocalID=%d]"));
#undef T
}

// Closing settles up to two notes: the new note, then the one in the editor if that is a different
// note. Unlike the other paths, an empty new note is deleted here unless it has its own window or
// its page has not been shown.
void CKWAppHtmlDraftsMgr::HandEditorDraftsOnCloseWnd() {
#define T(text) DRAFTS_LOG_TEXT("HandEditorDraftsOnCloseWnd", text)
  Editing e;
  if (!TakeEditing(e)) return;
  // A copy is needed because DeleteIfEmpty can clear dwNewDraftId_ through DeleteNoDataItem, while
  // the comparison further down still needs the id.
  const DWORD newId = dwNewDraftId_;
  if (newId != 0) {
    if (e.cur == newId && e.hasData) {
      if (Commit(e)) TROVARY_LOG(kLogDetail, T("新增草稿处理数据, 立即同步server[dwLocalID=%d]"), newId);
      // Cleared whether or not Commit had anything to process, since the window is going away.
      dwNewDraftId_ = 0;
      return;
    }
    if (HasEditWindow(newId)) {
      SaveDraftLocally();
      TROVARY_LOG(kLogDetail, T("独立窗口打开, 提交草稿[dwLocalID=%d]"), newId);
    } else {
      // If the editor is on another note, the stored draft of the new note decides, not the
      // editor.
      DeleteIfEmpty(e, newId, T("新增草稿数据为空, 删掉该项[dwLocalID=%d]"));
    }
    // When the new note was the one in the editor it is settled by now; going on would handle it
    // twice.
    if (e.cur == newId) return;
  }
  LeaveCollectedNote(e, T("独立窗口打开, 提交草稿[dwLocalID=%d]"), T("已收藏项数据为空, 删除该项[dwLocalID=%d]"),
                     T("已收藏项数据不空, 处理该项数据, 立即同步server[dwLocalID=%d]"));
#undef T
}

// The edited note is handled first because that step clears the id of a committed new note. A
// nonzero id afterwards means that a new note still waits and can be reused.
HRESULT CKWAppHtmlDraftsMgr::OnClickNewNote() {
  HandEditorDraftsOnNewNote();
  if (dwNewDraftId_ == 0) return CreateNewDraft();
  // The empty new note is shown again rather than a second one made.
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  DWORD category = kAllCategories;
  if (mgr) mgr->GetSelectedCategory(&category);
  // Outside the all and notes categories an event with category 0 is fired first, and only then is
  // the draft opened or focused.
  if (category != kAllCategories && category != kNotesCategory) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    if (data) data->SetDWord("dwCategory", 0);
    FireUIEvent(kUiCreateNote, 0, data.get());
  }
  if (GetEditorItemId() == dwNewDraftId_)
    FocusEditor();
  else
    FireUIEvent(kUiOpenNewDraft, dwNewDraftId_, nullptr);
  TROVARY_LOG(kLogDetail, u"CKWAppHtmlDraftsMgr::OnClickNewNote!跳转到指定新建笔记草稿[dwLocalID=%d]..", dwNewDraftId_);
  return S_OK;
}

// Deletion by the user, in contrast to DeleteNoDataItem. If the manager reports a failure, the
// upload task, the window and the new-note id all stay as they were.
void CKWAppHtmlDraftsMgr::OnDeleteItem(DWORD dwLocalID) {
  CKWDataReport::GetInstance()->ReportDeleteItems(FALSE);
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  if (!mgr) return;
  // A note open in its own window is deleted with that window's prompt, and the window goes too.
  const bool windowed = HasEditWindow(dwLocalID);
  const HRESULT hr = windowed ? mgr->DeleteItemOnIndependentWnd(dwLocalID) : mgr->DeleteItem(dwLocalID, FALSE);
  if (FAILED(hr)) return;
  agent_->CancelTask(dwLocalID);
  if (windowed)
    if (IKWRichEditWndService* windows = EditWindows()) windows->Close(dwLocalID);
  if (dwLocalID == dwNewDraftId_) dwNewDraftId_ = 0;
}

void CKWAppHtmlDraftsMgr::SaveClickedItem(DWORD dwLocalID, const char16_t* logText) {
  // SaveDraftLocally always works on the editor's note, so a click on another row must not trigger
  // it.
  if (dwLocalID != GetEditorItemId()) return;
  if (SaveDraftLocally()) TROVARY_LOG(kLogDetail, logText, dwLocalID);
}

// Opens the note in its own window, if it has a draft or content and is of type 1 or 2. Edits in
// the embedded editor are saved before that, and its pending local save is dropped after.
void CKWAppHtmlDraftsMgr::OnDoubleClickItem(DWORD dwLocalID) {
  CKWComPtr<IKWData> item = ItemOf(dwLocalID);
  if (!item) return;
  if (!item->HasField(ItemKey::Drafts) && !item->HasField(ItemKey::Content)) return;
  const DWORD type = item->GetDWord(ItemKey::dwContentType);
  if (type != 1 && type != 2) return;
  SaveDraftLocally();
  if (IKWRichEditWndService* windows = EditWindows()) windows->OpenOrActivate(dwLocalID, item.get());
  EraseLocalSave();
  CKWDataReport::GetInstance()->ReportDraftsUiEvent7();
}

void CKWAppHtmlDraftsMgr::OnUpdateItemContent(DWORD dwLocalID) {
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  IKWRichEditWndService* windows = EditWindows();
  // HasEditWindow is false without the window service, so this test also covers the use of the
  // windows pointer below.
  if (!mgr || !HasEditWindow(dwLocalID)) return;
  mgr->RefreshItemHtmlFile(dwLocalID, 0);
  // The item is fetched after its HTML file was refreshed, and the window is updated with that
  // item.
  CKWComPtr<IKWData> item;
  if (FAILED(mgr->GetItem(dwLocalID, &item)) || !item) return;
  windows->UpdateItem(dwLocalID, item.get());
  TROVARY_LOG(kLogDetail, u"CKWAppHtmlDraftsMgr::OnUpdateItemContent!独立窗口打开, 刷新内容[dwLocalID=%d]", dwLocalID);
}

// A retry asked for by the user goes straight to the agent, so it neither checks nor raises the
// retry count that limits SyncAllDataNow.
void CKWAppHtmlDraftsMgr::OnRedoTask(DWORD dwLocalID) {
  CKWComPtr<IKWData> item = ItemOf(dwLocalID);
  if (!item) return;
  const DWORD type = item->GetDWord(ItemKey::dwContentType);
  if (type != 1 && type != 2) return;
  if (dwLocalID == GetEditorItemId()) SaveDraftLocally();
  agent_->AddTask(dwLocalID, CDraftsAgent::kNow);
}

// For the row events p2 is the local id of the row. The data may be null, and each case that reads
// it has a default. Unknown events are ignored with S_OK.
HRESULT CKWAppHtmlDraftsMgr::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  (void)p3;
  switch (eventId) {
    case kUiRowClickedBefore:
      SaveClickedItem(p2, u"CKWAppHtmlDraftsMgr::OnClickItem!本地保存草稿[dwLocalID=%d]..");
      EraseLocalSave();
      break;
    case kUiDeleteSelected:
      OnDeleteItem(p2);
      EraseLocalSave();
      break;
    case kUiCurrentItemChanged: {
      // Without data the next id is 0. With no editor that equals GetEditorItemId and nothing is
      // left; with note 12 in the editor it differs, and 12 is settled as on any row change.
      const DWORD next = data ? data->GetDWord("dwNewItemID") : 0;
      if (GetEditorItemId() != next) {
        HandEditorDraftsOnChangeItem();
        SetEditorEditable(FALSE);
      }
      EraseLocalSave();
      break;
    }
    case kUiRowDoubleClicked:
      OnDoubleClickItem(p2);
      break;
    case kUiClickOutsideRows:
      SaveClickedItem(p2, u"CKWAppHtmlDraftsMgr::OnClickNoItemArea!本地保存草稿[dwLocalID=%d]..");
      EraseLocalSave();
      break;
    case kUiEnterOnRow:
      if (p2 == GetEditorItemId()) {
        // The order counts: FocusEditor ignores a read-only editor.
        SetEditorEditable(TRUE);
        FocusEditor();
        TROVARY_LOG(kLogDetail, u"CKWAppHtmlDraftsMgr::OnEnterReturnItem!Enter进入编辑模式[dwLocalID=%d]..", p2);
      }
      break;
    case kUiItemRequestKind3:
      OnUpdateItemContent(p2);
      break;
    case kUiCategoryChanged: {
      const DWORD oldCategory = data ? data->GetDWord("dwOldCategory", kNoCategory) : kNoCategory;
      const DWORD newCategory = data ? data->GetDWord("dwSelCategory", kNoCategory) : kNoCategory;
      if (oldCategory == newCategory) {
        FocusEditor();
        SaveDraftLocally();
      } else {
        // The old note is settled while its editor is still in use, then the editor is locked, and
        // only then are the drafts synced.
        HandEditorDraftsOnCategoryChange(oldCategory, newCategory);
        SetEditorEditable(FALSE);
        TrySyncAllDrafts();
      }
      EraseLocalSave();
      break;
    }
    case kUiNewItemClicked:
      OnClickNewNote();
      EraseLocalSave();
      break;
    case kUiSyncClicked:
      HandEditorDraftsOnSyncData();
      CancelAllDraftTasks();
      FocusEditor();
      EraseLocalSave();
      break;
    case kUiRedoFailedUpload:
      OnRedoTask(p2);
      break;
    case kUiSyncAllDrafts:
      // Without data the flag is 0, so the unsynced drafts are not asked for from the database.
      SyncAllDataNowOverCapacity(data ? data->GetDWord("bFetchByOpenWnd") : 0);
      break;
    case kUiFolderCreated: {
      CKWComPtr<ITrovaryMgr> mgr = Mgr();
      // Starts as 0xFFFFFFFF, so without a manager the event's folder, 0 when data is missing,
      // counts as a change.
      DWORD current = 0xFFFFFFFF;
      if (mgr) mgr->GetSelectedFolder(&current);
      const DWORD folder = data ? data->GetDWord("dwSrvFID") : 0;
      if (folder != current) {
        HandEditorDraftsOnSelFolder();
        SetEditorEditable(FALSE);
        // Waiting uploads are cleared before TrySyncAllDrafts queues the drafts again, so none
        // stays queued from before.
        CancelAllDraftTasks();
        TrySyncAllDrafts();
      }
      EraseLocalSave();
      break;
    }
    default:
      break;
  }
  return S_OK;
}

HRESULT CKWAppHtmlDraftsMgr::OnTrovaryWndClosing() {
  // The pending local save goes first, so it cannot fire for a note that the next step deletes.
  // The remaining edits are then settled while the editor still exists, and the drafts are synced
  // last.
  EraseLocalSave();
  HandEditorDraftsOnCloseWnd();
  SetEditorEditable(FALSE);
  TrySyncAllDrafts();
  return S_OK;
}
