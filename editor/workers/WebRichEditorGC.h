// The clean-up of the editors' temporary picture files: one file per tick in the background
// (every 100 ms for this run's files, every 5000 ms for those left over from the previous run),
// so that many files never block the UI thread. Files not yet deleted at shutdown are kept in the
// configuration ("TrovarGC" / "Editor" / "TempIMG" / "ImgList") for the next run. Only files
// inside the module's temporary folders are deleted; any other path handed over or read back is
// dropped untouched. One per module context; UI thread only.
#pragma once

#include <deque>

#include "client/basalt/KWData.h"
#include "core/async/KWTimerDelegate.h"

class CWebRichEditorGC {
 public:
  enum : DWORD { kTimerSchedule = 100, kTimerRuntime = 101, kTimerLocal = 102 };
  static constexpr DWORD kScheduleDelayMs = 1000;
  static constexpr DWORD kRuntimeIntervalMs = 100;
  static constexpr DWORD kLocalIntervalMs = 5000;

  // Made (and started) on first use; Shutdown runs when the module context is emptied.
  static CWebRichEditorGC* GetInstance();
  static bool Exists();

  // Queues a copy of each present {strPath} tree for deletion, then ScheduleJob.
  void AddFiles(const std::deque<CKWComPtr<IKWData>>& files);
  // A single path, as a {strPath} tree.
  void AddFile(const CKWStringW& path);

  size_t RuntimeCount() const { return runtime_.size(); }
  size_t LocalCount() const { return local_.size(); }

 private:
  friend class CKWModuleContext;
  CWebRichEditorGC();
  ~CWebRichEditorGC();
  CWebRichEditorGC(const CWebRichEditorGC&) = delete;
  CWebRichEditorGC& operator=(const CWebRichEditorGC&) = delete;

  void Start();
  void Shutdown();
  void ScheduleJob();
  void LoadFromLocalGC();
  void CleanTempData_Runtime();
  void CleanTempData_Local();
  void SaveToLocalGC(const std::deque<CKWComPtr<IKWData>>& files);
  HRESULT OnTimer(DWORD timerId);
  // The node of "TrovarGC"/"Editor", opened once; null when there is no configuration.
  IKWData* OpenConfig();
  // Its "TempIMG" child, made when missing.
  CKWComPtr<IKWData> SavedList();

  CKWComPtr<CKWTimerDelegate<CWebRichEditorGC>> timer_;
  bool bRuntimeRunning_ = false;
  std::deque<CKWComPtr<IKWData>> local_;
  std::deque<CKWComPtr<IKWData>> runtime_;
  CKWComPtr<IKWData> node_;
};
