// The window's side of its status strip: it sets the strip's queue up when the window is built,
// decides when each of the four notices is added, updated and removed, keeps the controls the
// queue hands out, runs the two removal timers and turns a click on a notice into a row
// selection in the window's list. Both windows share it through their logic base.
#pragma once

#include "core/async/KWSafeDelegate.h"
#include "core/async/KWTimerDelegate.h"
#include "window/base/IKWWindowStatusNotices.h"
#include "window/statusbar/IKWStatusBar.h"

class CKWWindowStatusNotices : public IKWWindowStatusNotices, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWWindowStatusNotices);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWWindowStatusNotices)
  KW_END_INTERFACE_MAP()

  CKWWindowStatusNotices();
  ~CKWWindowStatusNotices() override;
  CKWWindowStatusNotices(const CKWWindowStatusNotices&) = delete;
  CKWWindowStatusNotices& operator=(const CKWWindowStatusNotices&) = delete;

  HRESULT SetOwner(IKWMainWndLogic* owner) override;
  HRESULT SetUp(IPWFrame* root) override;
  HRESULT TearDown() override;
  HRESULT ShowUpdateNotice(BOOL show) override;
  HRESULT RefreshServerPushTip() override;
  HRESULT ShowMusicPlayStatus(IKWData* state) override;
  HRESULT ShowDownloadStatus(DWORD itemId, const char16_t* fileName) override;
  HRESULT OnItemRemoved(DWORD itemId) override;
  HRESULT OnDownloadItemDeleted(DWORD itemId) override;

  HRESULT OnNoticeClick(int code, IKWData* data);
  HRESULT OnTimer(DWORD timerId);

 private:
  void RemoveMusic();
  void RemoveDownload();
  void EraseTimers();

  IKWMainWndLogic* owner_ = nullptr;
  CKWComPtr<IKWUIShowPriorityQue> queue_;
  // The controls as the queue hands them out: the strip owns them.
  IPWFrame* updateNotice_ = nullptr;
  IPWFrame* pushTip_ = nullptr;
  IPWFrame* music_ = nullptr;
  DWORD musicItemId_ = 0;
  BOOL stopPending_ = FALSE;
  BOOL checkTimer_ = FALSE;
  IPWFrame* download_ = nullptr;
  DWORD downloadItemId_ = 0;
  CKWComPtr<CKWSafeDelegate<CKWWindowStatusNotices>> click_;
  CKWComPtr<CKWTimerDelegate<CKWWindowStatusNotices>> timer_;
};
