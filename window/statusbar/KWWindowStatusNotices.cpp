/*
 * Keeps at most one control for each kind of notice: while a kind's pointer is null the next
 * request adds a control, and once it is set later requests update or remove that one. SetUp has
 * to come first, since without a queue the show calls return S_OK and do nothing. A stopped voice
 * item and a finished download go away after a delay: both timers arrive in OnTimer through one
 * delegate and are told apart by id. Removing a notice clears its pointer and its state together,
 * so a late timer or event finds nothing to act on.
 */
#include "window/statusbar/KWWindowStatusNotices.h"

#include "client/basalt/KWStringTable.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "hostui/serverconfig/CommonServerConfig.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/UiTimerIds.h"
#include "window/statusbar/StatusBarCtrlFactory.h"
#include "window/statusbar/StatusCtrlKinds.h"

namespace {

CKWStringW MiscPicture(const char16_t* file) {
  CKWStringW path = GetMiscResPath();
  path.str() += file;
  return path;
}

// Gives null when the tree cannot be made. ShowUpdateNotice passes that straight on, and the
// queue's Add refuses it with E_FAIL.
CKWComPtr<IKWData> NewParams(DWORD type) {
  CKWComPtr<IKWData> params;
  if (SUCCEEDED(Util::Data::CreateKWData(&params)) && params) params->SetDWord("eCtrlType", type);
  return params;
}

}  // namespace

CKWWindowStatusNotices::CKWWindowStatusNotices() {
  // Each handler is connected only if its delegate was made; later code tests click_ and timer_
  // before use, so a failure costs the clicks or the timed removal but not the notices.
  if (SUCCEEDED(CreateSafeDelegate(click_, this))) ConnectSafeHandler(click_, &CKWWindowStatusNotices::OnNoticeClick);
  if (SUCCEEDED(CreateTimerDelegate(timer_, this))) ConnectHandler(timer_, &CKWWindowStatusNotices::OnTimer);
}

CKWWindowStatusNotices::~CKWWindowStatusNotices() {
  // TearDown comes first because it erases the timers through timer_, which must still exist. The
  // delegates are cut after that, so no callback reaches a destroyed object.
  TearDown();
  ReleaseSafeDelegate(click_);
  if (timer_) {
    DisconnectHandlers1(timer_);
    ReleaseDelegate(timer_);
  }
}

HRESULT CKWWindowStatusNotices::SetOwner(IKWMainWndLogic* owner) {
  // A plain pointer with no count taken: the owner must outlive this object or set null before it
  // goes. OnNoticeClick skips a null owner.
  owner_ = owner;
  return S_OK;
}

HRESULT CKWWindowStatusNotices::SetUp(IPWFrame* root) {
  // Lets SetUp run again for another window: pointers to the former strip's controls must not
  // reach the new queue.
  TearDown();
  CKWComPtr<IKWStatusCtrlFactory> factory;
  CStatusBarCtrlFactory::Make(&factory);
  CoreCreateObject(KW_IID(IKWUIShowPriorityQue), &queue_);
  if (!queue_) return S_OK;
  CKWComPtr<IPWFrame> strip;
  FindChildFrame(CKWComPtr<IPWFrame>(root).As<IPWElement>(), u"StatusBarFrame", &strip);
  // With no strip found the frame is null and the queue's Add fails, so the notice pointers stay
  // null.
  queue_->SetFrame(strip);
  queue_->SetFactory(factory);
  return S_OK;
}

HRESULT CKWWindowStatusNotices::TearDown() {
  // A timer left running would take a later window's notice away before its time.
  EraseTimers();
  // The controls are forgotten here, not removed one by one: they belong to the strip, and the
  // queue frees only its own records.
  queue_ = nullptr;
  updateNotice_ = nullptr;
  pushTip_ = nullptr;
  music_ = nullptr;
  musicItemId_ = 0;
  stopPending_ = FALSE;
  checkTimer_ = FALSE;
  download_ = nullptr;
  downloadItemId_ = 0;
  return S_OK;
}

HRESULT CKWWindowStatusNotices::ShowUpdateNotice(BOOL show) {
  if (!queue_) return S_OK;
  // Repeated calls with the same value change nothing. If Add fails the pointer stays null, so the
  // next call tries again.
  if (show && !updateNotice_) {
    queue_->Add(NewParams(kStatusCtrlUpdateNotice), kStatusPriorityUpdateNotice, &updateNotice_);
  } else if (!show && updateNotice_) {
    queue_->Remove(updateNotice_);
    updateNotice_ = nullptr;
  }
  return S_OK;
}

HRESULT CKWWindowStatusNotices::RefreshServerPushTip() {
  if (!queue_) return S_OK;
  CCommonServerConfig& config = CCommonServerConfig::GetInstance();
  bool show = false;
  DWORD tipId = 0;
  CKWStringW text;
  CKWStringW url;
  config.GetStatusBarTip(&show, &tipId, &text, &url);
  if (!show) return S_OK;
  CKWComPtr<IKWData> params = NewParams(kStatusCtrlServerPushTip);
  if (!params) return S_OK;
  params->SetDWord("dwID", tipId);
  params->SetString("strImage", MiscPicture(u"Trovary\\horn.png").c_str());
  params->SetString("strText", text.c_str());
  params->SetString("strJumpText", KWLoadString(u"Trovary_ServerPushTip_SeeIt", GetPlatformModuleName()).c_str());
  params->SetString("strUrl", url.c_str());
  if (!pushTip_) {
    queue_->Add(params, kStatusPriorityServerPushTip, &pushTip_);
  } else {
    queue_->Update(pushTip_, params);
  }
  // Counts a showing for an update as well as for a first add, even if a notice of higher priority
  // hides the tip; a failed Add is not counted.
  if (pushTip_) config.IncShowedCount(tipId);
  return S_OK;
}

HRESULT CKWWindowStatusNotices::ShowMusicPlayStatus(IKWData* state) {
  if (!state || !queue_) return S_OK;
  // Writes into the caller's own tree: the kind, the picture and, for a first state, the callback.
  state->SetDWord("eCtrlType", kStatusCtrlMusicPlay);
  state->SetString("strImage", MiscPicture(u"Trovary\\music.png").c_str());
  // Set anew by every state, so playing that resumes within the delay cancels the removal: a stop
  // sets TRUE and starts the timer, the next playing state sets FALSE, and the timer then leaves
  // the notice in place.
  stopPending_ = state->GetDWord("bDestroy") ? TRUE : FALSE;
  if (!music_) {
    musicItemId_ = state->GetDWord("dwItemId");
    if (click_) state->SetInterface("iCallbackPtr", static_cast<IKWCallback*>(click_.get()));
    queue_->Add(state, kStatusPriorityMusicPlay, &music_);
    // A first state that already says the playing stopped still needs the timer that takes the
    // notice away.
    if (!music_ || !stopPending_) return S_OK;
  } else if (!stopPending_) {
    queue_->Update(music_, state);
    return S_OK;
  }
  // Reached only for a stop while a notice exists. checkTimer_ says the timer is already running,
  // so repeated stops do not put the removal off. The stop state itself is not written to an
  // existing control.
  if (checkTimer_ || !timer_) return S_OK;
  TROVARY_LOG(kLogDetail, u"CKWBaseMainWndLogic::ShowMusicPlayStatus!music control to be released[dwItemId=%u]",
              musicItemId_);
  KWTimer::SetTimeout(kStatusMusicStopDelayMs, timer_.get(), kUiTimerMusicStop);
  checkTimer_ = TRUE;
  return S_OK;
}

HRESULT CKWWindowStatusNotices::ShowDownloadStatus(DWORD itemId, const char16_t* fileName) {
  if (!queue_) return S_OK;
  CKWComPtr<IKWData> params = NewParams(kStatusCtrlFileDownload);
  if (!params) return S_OK;
  params->SetDWord("dwItemId", itemId);
  params->SetString("strImage", MiscPicture(u"Trovary\\horn.png").c_str());
  params->SetString("strFileName", fileName ? fileName : u"");
  downloadItemId_ = itemId;
  if (!download_) {
    if (click_) params->SetInterface("iCallbackPtr", static_cast<IKWCallback*>(click_.get()));
    queue_->Add(params, kStatusPriorityFileDownload, &download_);
    // Started only when there is a control to take away.
    if (download_ && timer_) KWTimer::SetTimeout(kStatusDownloadEndDelayMs, timer_.get(), kUiTimerDownloadEnd);
    return S_OK;
  }
  if (timer_) {
    // Each new state starts the delay afresh. Without the erase, the deadline set by an earlier
    // call could remove the notice too soon.
    KWTimer::EraseTimerCallback(timer_.get(), kUiTimerDownloadEnd);
    KWTimer::SetTimeout(kStatusDownloadEndDelayMs, timer_.get(), kUiTimerDownloadEnd);
  }
  queue_->Update(download_, params);
  return S_OK;
}

HRESULT CKWWindowStatusNotices::OnItemRemoved(DWORD itemId) {
  if (music_ && musicItemId_ == itemId) RemoveMusic();
  return S_OK;
}

HRESULT CKWWindowStatusNotices::OnDownloadItemDeleted(DWORD itemId) {
  if (download_ && downloadItemId_ == itemId) RemoveDownload();
  if (timer_) KWTimer::EraseTimerCallback(timer_.get(), kUiTimerDownloadEnd);
  return S_OK;
}

HRESULT CKWWindowStatusNotices::OnNoticeClick(int code, IKWData* data) {
  if (!data) return E_FAIL;
  // Only code 0 selects a row; other codes are accepted and ignored.
  if (code != 0 || !owner_) return S_OK;
  CKWComPtr<IKWListViewLogic> list;
  owner_->GetListLogic(&list);
  if (list) list->SelectItem(data->GetDWord("dwItemId"));
  return S_OK;
}

HRESULT CKWWindowStatusNotices::OnTimer(DWORD timerId) {
  if (timerId == kUiTimerMusicStop) {
    // Cleared even when the notice stays, otherwise no later stop could start the timer again.
    checkTimer_ = FALSE;
    if (stopPending_ && music_) {
      RemoveMusic();
      TROVARY_LOG(kLogDetail, u"CKWBaseMainWndLogic::CheckState_MusicPlayCtrl!music control released");
    }
  } else if (timerId == kUiTimerDownloadEnd) {
    if (download_) RemoveDownload();
  }
  return S_OK;
}

void CKWWindowStatusNotices::RemoveMusic() {
  // Remove destroys the control, so the pointer must not be used after it. The stop timer is not
  // erased here: a tick that finds no pending stop only resets checkTimer_.
  if (queue_) queue_->Remove(music_);
  music_ = nullptr;
  musicItemId_ = 0;
  stopPending_ = FALSE;
}

void CKWWindowStatusNotices::RemoveDownload() {
  if (queue_) queue_->Remove(download_);
  download_ = nullptr;
  downloadItemId_ = 0;
}

void CKWWindowStatusNotices::EraseTimers() {
  if (!timer_) return;
  KWTimer::EraseTimerCallback(timer_.get(), kUiTimerMusicStop);
  KWTimer::EraseTimerCallback(timer_.get(), kUiTimerDownloadEnd);
  // Must follow the erased timer: left TRUE with no timer running, it would keep the next stop
  // from ever starting one.
  checkTimer_ = FALSE;
}
