/*
 * Deletes temporary picture files one per timer tick, from two queues: one for files handed over
 * in this run, one for entries read from the configuration. Adding files fills the first and
 * starts its timer; construction loads the second. Each tick takes the front entry and stops its
 * timer once the queue is empty. On destruction what is left of the first queue is appended to the
 * saved list, which the ticks of the second have been shortening meanwhile.
 */
#include "editor/workers/WebRichEditorGC.h"

#include "client/basalt/KWFileSystem.h"
#include "client/services/IKWConfigService.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleContext.h"
#include "core/codes/LogLevels.h"
#include "core/text/TempFolders.h"

namespace {

constexpr char16_t kGCSection[] = u"TrovarGC";
constexpr char kEditorKey[] = "Editor";
constexpr char kTempImgKey[] = "TempIMG";
constexpr char kImgListKey[] = "ImgList";
constexpr char kPathKey[] = "strPath";

// Null when no tree can be made; both AddFiles and SaveToLocalGC skip a null entry.
CKWComPtr<IKWData> PathTree(const CKWStringW& path) {
  CKWComPtr<IKWData> tree;
  if (FAILED(Util::Data::CreateKWData(&tree)) || !tree) return nullptr;
  tree->SetString(kPathKey, path);
  return tree;
}

// Deletes the file when it lies inside a temporary folder; false for a path left alone.
bool DeleteTempFile(const CKWStringW& path) {
  // Tested right before the delete because a path may come from the saved configuration. The
  // result only decides whether the caller logs a deletion; the entry has left its queue either
  // way.
  if (!IsInsideTempFolders(path)) {
    TROVARY_LOG(kLogDetail, u"CWebRichEditorGC::DeleteTempFile!不在临时目录,不删除[%s]", path.c_str());
    return false;
  }
  FS::DeleteFileW(path);
  return true;
}

}  // namespace

CWebRichEditorGC* CWebRichEditorGC::GetInstance() { return &CKWModuleContext::Singleton<CWebRichEditorGC>(); }

// Only looks the instance up, so asking does not create it and start its timers.
bool CWebRichEditorGC::Exists() { return CKWModuleContext::Find<CWebRichEditorGC>() != nullptr; }

CWebRichEditorGC::CWebRichEditorGC() {
  CreateTimerDelegate(timer_, this);
  ConnectHandler(timer_, &CWebRichEditorGC::OnTimer);
  // Comes last because Start sets timers on the delegate, which must exist and have its handler by
  // then.
  Start();
}

CWebRichEditorGC::~CWebRichEditorGC() {
  // Must run before the delegate is released, since it disconnects the handler and erases the
  // timers through it.
  Shutdown();
  ReleaseDelegate(timer_);
}

void CWebRichEditorGC::Start() {
  bRuntimeRunning_ = false;
  LoadFromLocalGC();
  KWTimer::SetTimeout(kScheduleDelayMs, timer_.get(), kTimerSchedule);
}

void CWebRichEditorGC::Shutdown() {
  // Only this run's queue is passed: the leftovers still waiting in local_ are already in the
  // saved list and would be listed twice.
  SaveToLocalGC(runtime_);
  DisconnectHandlers(timer_);
  for (DWORD id : {kTimerSchedule, kTimerRuntime, kTimerLocal}) KWTimer::EraseTimerCallback(timer_.get(), id);
}

IKWData* CWebRichEditorGC::OpenConfig() {
  // Only a successful open is remembered; after a failure the node stays null and the next call
  // tries again.
  if (node_) return node_.get();
  CKWComPtr<IKWConfigService> config;
  CKWComPtr<IKWData> section;
  if (!GetConfigService(&config) || !config || FAILED(config->OpenSection(kGCSection, &section)) || !section)
    return nullptr;
  if (FAILED(section->GetOrCreateData(kEditorKey, &node_))) node_ = nullptr;
  return node_.get();
}

CKWComPtr<IKWData> CWebRichEditorGC::SavedList() {
  IKWData* node = OpenConfig();
  CKWComPtr<IKWData> list;
  if (!node || FAILED(node->GetOrCreateData(kTempImgKey, &list))) return nullptr;
  return list;
}

void CWebRichEditorGC::AddFiles(const std::deque<CKWComPtr<IKWData>>& files) {
  for (const CKWComPtr<IKWData>& file : files) {
    CKWComPtr<IKWData> copy;
    if (file && SUCCEEDED(file->Clone(&copy)) && copy) runtime_.push_back(copy);
  }
  ScheduleJob();
}

void CWebRichEditorGC::AddFile(const CKWStringW& path) {
  if (path.IsEmpty()) return;
  AddFiles({PathTree(path)});
}

void CWebRichEditorGC::ScheduleJob() {
  // While the job runs, new files simply join the queue its timer is emptying. With nothing queued
  // no interval is started.
  if (bRuntimeRunning_ || runtime_.empty()) return;
  bRuntimeRunning_ = true;
  // When AddFiles starts the job within the first second, the pending start timer has nothing left
  // to do.
  KWTimer::EraseTimerCallback(timer_.get(), kTimerSchedule);
  KWTimer::SetInterval(kRuntimeIntervalMs, timer_.get(), kTimerRuntime);
  TROVARY_LOG(kLogDetail, u"CWebRichEditorGC::ScheduleJob! 启动‘运行时’清理任务..");
}

void CWebRichEditorGC::LoadFromLocalGC() {
  CKWComPtr<IKWData> saved = SavedList();
  CKWComPtr<IKWArray> list;
  if (saved && SUCCEEDED(saved->GetArray(kImgListKey, &list)) && list) {
    for (size_t i = 0, n = list->GetCount(); i < n; ++i) {
      CKWComPtr<IKWData> entry;
      if (SUCCEEDED(list->GetData(i, &entry)) && entry) local_.push_back(entry);
    }
  }
  // Without leftovers the slow timer is never set. With 12 of them the last is handled after about
  // a minute, 12 ticks of 5000 ms.
  if (local_.empty()) return;
  KWTimer::SetInterval(kLocalIntervalMs, timer_.get(), kTimerLocal);
  TROVARY_LOG(kLogDetail, u"CWebRichEditorGC::LoadFromLocalGC！启动'本地‘清理任务...");
}

void CWebRichEditorGC::CleanTempData_Runtime() {
  if (!bRuntimeRunning_) return;
  if (!runtime_.empty()) {
    CKWComPtr<IKWData> first = runtime_.front();
    runtime_.pop_front();
    if (first) {
      const CKWStringW path = first->GetString(kPathKey);
      if (DeleteTempFile(path))
        TROVARY_LOG(kLogDetail, u"CWebRichEditorGC::CleanTempData_Runtime! 清除文件[%s]", path.c_str());
    }
    // The tick that takes the last entry also ends the job, so three files need three ticks, about
    // 300 ms. Clearing the flag below is what lets a later ScheduleJob set the interval again.
    if (!runtime_.empty()) return;
  }
  bRuntimeRunning_ = false;
  KWTimer::EraseTimerCallback(timer_.get(), kTimerRuntime);
  TROVARY_LOG(kLogDetail, u"CWebRichEditorGC::CleanTempData_Runtime! 结束‘运行时’清理任务...");
}

void CWebRichEditorGC::CleanTempData_Local() {
  if (!local_.empty()) {
    CKWComPtr<IKWData> first = local_.front();
    local_.pop_front();
    if (first) {
      const CKWStringW path = first->GetString(kPathKey);
      if (DeleteTempFile(path))
        TROVARY_LOG(kLogDetail, u"CWebRichEditorGC::CleanTempData_Local! 清除文件[%s]", path.c_str());
      // The saved list shrinks with the queue, so an exit now keeps exactly what is left.
      CKWComPtr<IKWData> saved = node_ ? SavedList() : nullptr;
      CKWComPtr<IKWArray> list;
      if (saved && SUCCEEDED(saved->GetArray(kImgListKey, &list)) && list && list->GetCount() > 0) list->RemoveAt(0);
    }
    if (!local_.empty()) return;
  }
  KWTimer::EraseTimerCallback(timer_.get(), kTimerLocal);
  TROVARY_LOG(kLogDetail, u"CWebRichEditorGC::CleanTempData_Local! 结束'本地'清理任务...");
}

void CWebRichEditorGC::SaveToLocalGC(const std::deque<CKWComPtr<IKWData>>& files) {
  CKWComPtr<IKWData> saved = SavedList();
  if (!saved) return;
  CKWComPtr<IKWArray> list;
  if (FAILED(saved->GetArray(kImgListKey, &list)) || !list) {
    list = nullptr;
    if (FAILED(Util::Data::CreateKWArray(&list)) || !list) return;
    saved->SetArray(kImgListKey, list);
    // The tree keeps its own copy or the same array; read back what it holds.
    CKWComPtr<IKWArray> held;
    if (SUCCEEDED(saved->GetArray(kImgListKey, &held)) && held) list = held;
  }
  // Appended behind the leftovers still listed, so the next run takes the older ones first: two
  // left over and three from this run make a list of five.
  for (const CKWComPtr<IKWData>& file : files) {
    if (!file) continue;
    // A fresh tree holding just the path is stored, so other values a caller's tree may carry do
    // not reach the configuration.
    CKWComPtr<IKWData> tree = PathTree(file->GetString(kPathKey));
    if (tree) list->AddData(tree);
  }
  CKWComPtr<IKWConfigService> config;
  if (GetConfigService(&config) && config) config->CommitSection(kGCSection);
}

HRESULT CWebRichEditorGC::OnTimer(DWORD timerId) {
  switch (timerId) {
    case kTimerSchedule:
      ScheduleJob();
      break;
    case kTimerRuntime:
      CleanTempData_Runtime();
      break;
    case kTimerLocal:
      CleanTempData_Local();
      break;
    default:
      break;
  }
  return S_OK;
}
