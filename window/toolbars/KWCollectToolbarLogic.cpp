/*
 * Turns clicks and window events into uploads of the personal drafts, and the task queue's reports
 * into the state of the sync button. A sync click checks the capacity at once, while the window's
 * creation first asks for user information and goes on in OnUserInfo; both then queue the pending
 * drafts or report full storage. Apart from that, a timer started by Init runs a chain of guide
 * tips, where a result of 0 ends the chain. The delegates call back into this object, so the
 * destructor has to detach them.
 */
#include "window/toolbars/KWCollectToolbarLogic.h"

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWEventIds.h"
#include "client/services/IKWConfigService.h"
#include "client/shell/KWScreen.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleContext.h"
#include "core/base/KWNamedEvents.h"
#include "core/base/KWResources.h"
#include "core/codes/LogLevels.h"
#include "core/reports/DataReport.h"
#include "core/ui/IKWAppTaskMgr.h"
#include "editor/uitasks/KWAppTaskMgr.h"
#include "hostui/tips/KWCollectionTipsMgr.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/UiEventIds.h"
#include "items/base/UiTimerIds.h"
#include "public/ITrovaryMgr.h"

namespace {

// Slot numbers under which the constructor connects its handlers to the ITrovaryEvents delegate; a
// wrong number would tie a handler to a different callback.
constexpr size_t kTaskQueueSlot = 11;
constexpr size_t kUpdateListSlot = 12;
constexpr size_t kSyncServerDataSlot = 15;
// A guide tip that was not shown (its key was set, or it would leave the screen).
constexpr HRESULT kTipSkipped = -1;
// The box size serves the screen check alone: ShowBubbleTip is not given a size.
constexpr int kTipWidth = 300;
constexpr int kTipHeight = 159;
// How far left of the anchor's centre a tip starts. An anchor from 100 to 160 has its centre at
// 130, so a shift of 75 puts the tip at x 55.
constexpr int kEditorTipShift = 75;
constexpr int kAssistTipShift = 218;
constexpr DWORD kArrowLeft = 1;
constexpr DWORD kArrowRight = 2;

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName()); }

CKWStringW MiscPicture(const char16_t* file) {
  CKWStringW path = GetMiscResPath();
  path += file;
  return path;
}

// The whole box must lie on the screen's full-screen client area.
bool FitsScreen(int x, int y) {
  int width = 0, height = 0;
  Util::Shell::GetPrimaryScreenSize(&width, &height);
  // On a 1920 by 1080 screen x may run from 0 to 1620 and y from 0 to 921. If the size stays at 0,
  // no tip fits.
  return x >= 0 && y >= 0 && x + kTipWidth <= width && y + kTipHeight <= height;
}

bool CommitConfig() {
  CKWComPtr<IKWConfigService> config;
  return GetConfigService(&config) && config && SUCCEEDED(config->CommitSection(kTrovaryConfigSection));
}

BOOL HasFreeCapacity(ITrovaryMgr* mgr) {
  // Room is assumed unless the manager says otherwise, so a missing manager does not lead to a
  // storage-full report.
  BOOL free = TRUE;
  if (mgr) mgr->HasFreeCapacity(&free);
  return free;
}

// The sync button or the window's opening may come before any draft was queued in this run:
// whoever asks first makes the manager, which then hands itself down.
IKWAppTaskMgr* TaskMgr() {
  if (IKWAppTaskMgr* tasks = CKWModuleContext::Service<IKWAppTaskMgr>()) return tasks;
  return CKWAppTaskMgr::GetInstance();
}

}  // namespace

CKWCollectToolbarLogic::CKWCollectToolbarLogic() : events_(this) {
  if (SUCCEEDED(CreateTimerDelegate(timer_, this))) ConnectHandler(timer_, &CKWCollectToolbarLogic::OnTimer);
  if (SUCCEEDED(KWCreateDelegate(userInfo_, this))) userInfo_->Connect(&CKWCollectToolbarLogic::OnUserInfo);
  // The handlers are connected before the delegate is registered, so the first event already finds
  // them.
  if (SUCCEEDED(CreateDelegate27(trovaryEvents_, this))) {
    ConnectHandlerSlot<kTaskQueueSlot>(trovaryEvents_, &CKWCollectToolbarLogic::OnUITaskQueEvent);
    ConnectHandlerSlot<kUpdateListSlot>(trovaryEvents_, &CKWCollectToolbarLogic::OnUpdateListEvent);
    ConnectHandlerSlot<kSyncServerDataSlot>(trovaryEvents_, &CKWCollectToolbarLogic::OnSyncServerDataEvent);
    CoreRegisterExtension(KW_IID(ITrovaryEvents), trovaryEvents_.get());
  }
}

CKWCollectToolbarLogic::~CKWCollectToolbarLogic() {
  events_.UnadviseAll();
  // Unregistering comes first so that no new event is sent to the delegate while its slots are
  // being cleared and it is released.
  if (trovaryEvents_) CoreUnregisterExtension(KW_IID(ITrovaryEvents), trovaryEvents_.get());
  DisconnectHandlers27(trovaryEvents_);
  ReleaseDelegate(trovaryEvents_);
  // A logic gone before its guide tips must not leave their timer behind.
  if (timer_) {
    KWTimer::EraseTimerCallback(timer_.get(), kUiTimerGuideTips);
    DisconnectHandlers1(timer_);
    ReleaseDelegate(timer_);
  }
  // An answer to FetchUserInfo may still be outstanding; once disconnected, it no longer reaches
  // this object.
  if (userInfo_) userInfo_->Disconnect();
  ReleaseDelegate(userInfo_);
}

HRESULT CKWCollectToolbarLogic::Init(IPWFrame* ctrl, IKWData* data) {
  HRESULT hr = InitShared(ctrl, data);
  events_.UnadviseAll();
  // Cleared so that a repeated Init that finds no button does not keep the earlier one.
  newItemBtn_ = nullptr;
  if (ctrl) {
    CKWComPtr<IPWElement> root = CKWComPtr<IPWFrame>(ctrl).As<IPWElement>();
    FindChildElement(root, u"NewItemBtn", &newItemBtn_);
    if (newItemBtn_) events_.Advise(newItemBtn_, kPWEventClick, &CKWCollectToolbarLogic::OnNewItemClick);
  }
  KWTimer::SetTimeout(kGuideTipsDelayMs, timer_.get(), kUiTimerGuideTips);
  return hr;
}

HRESULT CKWCollectToolbarLogic::OnNewItemClick(PWEventArgs*) {
  Fire(kUiNewItemClicked, nullptr);
  CKWDataReport::GetInstance()->ReportNewItemBtnClick();
  return S_OK;
}

bool CKWCollectToolbarLogic::OnOwnEvent(DWORD eventId, IKWData*) {
  if (eventId == kUiSyncClicked) {
    SyncAllDrafts();
    return true;
  }
  if (eventId == kUiMainWndCreated) {
    CKWComPtr<ITrovaryMgr> mgr;
    // Nothing is queued yet: the answer comes through userInfo_ to OnUserInfo, which does that.
    if (GetTrovaryMgr(&mgr) && mgr) mgr->FetchUserInfo(userInfo_.get(), nullptr);
    return true;
  }
  return false;
}

// ---- syncing ----
void CKWCollectToolbarLogic::SyncAllDrafts() {
  // Set before the tasks are queued, so the request for the server's data is in place when the
  // queue starts.
  if (IKWAppTaskMgr* tasks = TaskMgr()) tasks->SetFetchSrvDat();
  CKWComPtr<ITrovaryMgr> mgr;
  GetTrovaryMgr(&mgr);
  // No callback is passed, so this request does not lead to OnUserInfo and the drafts are not
  // queued a second time.
  if (mgr) mgr->FetchUserInfo(nullptr, nullptr);
  if (HasFreeCapacity(mgr)) {
    if (IKWAppTaskMgr* tasks = TaskMgr()) tasks->QueuePendingTasks(FALSE);
    TROVARY_LOG(kLogProgress, u"CKWCollectToolbarLogic::SyncAllDrafts!all drafts are synchronised now");
    return;
  }
  ReportNoCapacity(false);
  CKWComPtr<IKWArray> ids;
  // The tip appears only if drafts are waiting; with full storage and nothing to sync, the user is
  // not bothered with it.
  if (mgr && SUCCEEDED(mgr->GetItemsToSync(&ids, FALSE)) && ids && ids->GetCount() > 0) mgr->ShowCapacityExceedTip();
}

void CKWCollectToolbarLogic::ReportNoCapacity(bool opening) {
  FireStorageFull(opening);
  // This logic listens to the same interface, so the event also comes back to OnUITaskQueEvent,
  // which reloads the list and sets the syncing state.
  FireTrovaryEvent(u"OnUITaskQueEvent(eUITaskQue_HasNoTask)",
                   [](ITrovaryEvents* l) { l->OnUITaskQueEvent(eUITaskQue_HasNoTask, nullptr); });
}

HRESULT CKWCollectToolbarLogic::OnUserInfo(int, int, IKWData*) {
  CKWComPtr<ITrovaryMgr> mgr;
  GetTrovaryMgr(&mgr);
  if (HasFreeCapacity(mgr)) {
    // The opening passes TRUE here, where a sync click passes FALSE.
    if (IKWAppTaskMgr* tasks = TaskMgr()) tasks->QueuePendingTasks(TRUE);
    return S_OK;
  }
  ReportNoCapacity(true);
  return S_OK;
}

HRESULT CKWCollectToolbarLogic::OnUITaskQueEvent(int type, IKWData* data) {
  switch (type) {
    case eUITaskQue_StartTask: StartSync(); break;
    case eUITaskQue_HasNoTask:
      Fire(kUiReloadList, nullptr);
      // With no task to run, the list reload is all that is left of the sync, so the button shows
      // syncing during it.
      SetSyncing(TRUE);
      break;
    case eUITaskQue_FinishTask:
      // A finish that arrives while no sync is shown is ignored: it neither reloads the list nor
      // stops anything.
      if (!Syncing()) break;
      // A queue that fetches the server's list keeps syncing until the list refresh ends.
      if (data && data->GetBool("bFetchSrvDat"))
        Fire(kUiReloadList, nullptr);
      else
        StopSync();
      break;
    default: break;
  }
  return S_OK;
}

HRESULT CKWCollectToolbarLogic::OnUpdateListEvent(int eUpdate, IKWData*) {
  OnListRefreshed(eUpdate);
  return S_OK;
}

HRESULT CKWCollectToolbarLogic::OnSyncServerDataEvent(IKWData* data) {
  OnServerSync(data);
  return S_OK;
}

// ---- the first-use guide tips ----
HRESULT CKWCollectToolbarLogic::OnTimer(DWORD timerId) {
  if (timerId == kUiTimerGuideTips) ShowGuideTips();
  return S_OK;
}

void CKWCollectToolbarLogic::ShowGuideTips() {
  // Holds a reference for the whole method, so the object outlives a window that lets go of it
  // while a tip is up.
  CKWComPtr<IUnknown> keep(static_cast<IKWToolbarLogic*>(this));
  HRESULT result = ShowEditorTip();
  // 0 ends the chain; 1 is reported and leads to the next tip; kTipSkipped and a failure lead on
  // without a report. If the editor tip's key is already set, the result is -1 and the assistant
  // tip follows at once.
  if (result == 0) return;
  if (result == 1) CKWDataReport::GetInstance()->ReportEditorGuideTipResult();
  auto assistAnchor = [this](PWRect* rc) {
    CKWComPtr<IPWFrame> ctrl = Ctrl();
    CKWComPtr<IPWFrame> assist;
    // Without the button the rectangle stays zero, which gives x = 0 - 218 = -218, and FitsScreen
    // then turns the tip down.
    if (ctrl) FindChildFrame(ctrl.As<IPWElement>(), u"WebAssistBtn", &assist);
    if (assist) assist->GetScreenRect(rc);
    return true;
  };
  result = ShowAnchoredTip("bPopupSettingGuideTips", assistAnchor, kAssistTipShift, kArrowRight, u"\\Trovary\\GuideTips_Asst.png",
                           u"Trovary_GuideTips_AsstMainText", u"Trovary_GuideTips_AsstSummaryText", u"Trovary_Next", true);
  if (result == 0) return;
  if (result == 1) CKWDataReport::GetInstance()->ReportAsstGuideTipResult();
  ShowAnchoredTip("bPopupFolderGuideTips", [this](PWRect* rc) { return FolderAnchor(rc); }, kEditorTipShift,
                  kArrowLeft, u"\\Trovary\\GuideTips_NewFolder.png", u"Trovary_GuideTips_FolderMainText",
                  u"Trovary_GuideTips_FolderSummaryText", u"Trovary_GuideTips_BtnText_FirstUse", false);
}

HRESULT CKWCollectToolbarLogic::ShowEditorTip() {
  if (!HasTrovaryConfig()) return E_FAIL;
  BOOL shown = FALSE;
  ConfigGetBool("bPopupEditorGuideTips", &shown);
  if (shown) return kTipSkipped;
  CKWComPtr<IPWFrame> button = newItemBtn_.As<IPWFrame>();
  // A missing button gives 0, which also holds back the later tips. The key stays unset, so this
  // tip can still come another time.
  if (!button) return 0;
  PWRect rc{};
  button->GetScreenRect(&rc);
  CKWComPtr<IPWFrame> ctrl = Ctrl();
  DWORD hwnd = 0;
  if (ctrl) ctrl->GetHWND(&hwnd);
  const DWORD answer = CKWCollectionTipsMgr::GetInstance().ShowBubbleTip(
      (rc.left + rc.right) / 2 - kEditorTipShift, rc.bottom, kArrowLeft, hwnd, ctrl.get(),
      MiscPicture(u"\\Trovary\\editguid_img.png").c_str(), Text(u"Trovary_GuideTips_Title_Editor").c_str(),
      Text(u"Trovary_GuideTips_Summary_Editor").c_str(), Text(u"Trovary_Next").c_str(), TRUE);
  // Set only after ShowBubbleTip has returned, unlike in ShowAnchoredTip, where the key is set
  // first.
  ConfigSetBool("bPopupEditorGuideTips", TRUE);
  CommitConfig();
  return static_cast<HRESULT>(answer);
}

// A tip whose key is set before it is shown: a tip skipped for the screen is not offered again.
HRESULT CKWCollectToolbarLogic::ShowAnchoredTip(const char* key, const std::function<bool(PWRect*)>& anchorOf, int dx, DWORD arrow,
                                                const char16_t* picture, const char16_t* title,
                                                const char16_t* summary, const char16_t* button, bool report) {
  if (!HasTrovaryConfig()) return E_FAIL;
  BOOL shown = FALSE;
  ConfigGetBool(key, &shown);
  if (shown) return kTipSkipped;
  ConfigSetBool(key, TRUE);
  CommitConfig();
  PWRect anchor{};
  if (!anchorOf(&anchor)) return kTipSkipped;
  // An anchor from 400 to 460 has its centre at 430: the assistant tip's shift of 218 gives x 212,
  // the folder tip's shift of 75 gives x 355.
  const int x = (anchor.left + anchor.right) / 2 - dx;
  const int y = anchor.bottom;
  if (!FitsScreen(x, y)) return kTipSkipped;
  if (report) CKWDataReport::GetInstance()->ReportAsstGuideTipShown();
  CKWComPtr<IPWFrame> ctrl = Ctrl();
  DWORD hwnd = 0;
  if (ctrl) ctrl->GetHWND(&hwnd);
  return static_cast<HRESULT>(CKWCollectionTipsMgr::GetInstance().ShowBubbleTip(
      x, y, arrow, hwnd, ctrl.get(), MiscPicture(picture).c_str(), Text(title).c_str(), Text(summary).c_str(),
      Text(button).c_str(), TRUE));
}

// The folder pane answers UI event 38 with the new-folder entry's screen rectangle, by value.
bool CKWCollectToolbarLogic::FolderAnchor(PWRect* rc) {
  CKWComPtr<IKWData> query;
  Util::Data::CreateKWData(&query);
  // The receiver writes its answer into this same object, so it must have done so by the time Fire
  // returns.
  Fire(kUiShowFolderGuide, query);
  KWValue left;
  // The presence of nLeft is the sign that someone answered; a plain GetInt could not tell a
  // missing value from a real coordinate.
  if (!query->GetValue("nLeft", &left)) return false;
  rc->left = query->GetInt("nLeft");
  rc->top = query->GetInt("nTop");
  rc->right = query->GetInt("nRight");
  rc->bottom = query->GetInt("nBottom");
  return true;
}
