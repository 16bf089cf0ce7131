/*
 * Turns a page's picture list into local files, then answers the callback with what changed.
 * Process sorts the pictures with Dispatch: inline and file pictures go to the logic loop straight
 * away, while web pictures wait in queue_ and are asked of the page's cache one at a time once
 * those jobs are done. Each step reports through PostDone to OnJobDone_Main, which alone lowers
 * the counts and decides whether to ask for the next picture or to Finish. CancelProcess cuts this
 * short and hands the files made so far to CWebRichEditorGC.
 */
#include "editor/workers/KWImageReplaceWorker.h"

#include "client/basalt/KWFileSystem.h"
#include "core/async/KWLoops.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/LogLevels.h"
#include "core/media/ImageInfoJson.h"
#include "editor/logics/KWEditorImages.h"
#include "editor/page/KWPageJson.h"
#include "editor/workers/TempImageFiles.h"
#include "editor/workers/WebRichEditorGC.h"
#include "public/ITrovaryMgr.h"

namespace {

constexpr char kKindData[] = "data";
constexpr char kKindFile[] = "file";
constexpr char kKindHttp[] = "http";
constexpr char kSrcPathKey[] = "strSrcPath";
constexpr char kDstPathKey[] = "strDstPath";

std::string IdOf(const Json::Value& picture) {
  const Json::Value& id = picture["id"];
  return id.isConvertibleTo(Json::stringValue) ? id.asString() : std::string();
}

}  // namespace

CKWImageReplaceWorker::CKWImageReplaceWorker() {
  CreateTimerDelegate(timer_, this);
  ConnectHandler(timer_, &CKWImageReplaceWorker::OnTimer);
}

CKWImageReplaceWorker::~CKWImageReplaceWorker() {
  // Steps posted through weak_ may still be waiting, so it is invalidated before anything else is
  // torn down.
  weak_.Invalidate();
  if (timer_) KWTimer::EraseTimerCallback(timer_.get(), kTimerCacheWait);
  ReleaseDelegate(timer_);
}

// A web picture stays at the front of queue_ until its save or timeout is reported, so the queue
// alone keeps the worker running while it waits for the page.
bool CKWImageReplaceWorker::IsRunning() const { return !queue_.empty() || dataJobs_ > 0 || fileJobs_ > 0; }

HRESULT CKWImageReplaceWorker::Process(IUnknown* view, const PWVariant& in, IKWCallback* callback) {
  if (IsRunning()) {
    TROVARY_LOG(kLogProgress, u"CKWImageReplaceWorker::Process!正在运行...不可能再进来!!!");
    return E_FAIL;
  }
  view_ = nullptr;
  if (view) view->QueryInterface(KW_IID(IBaseRichEditor), reinterpret_cast<void**>(&view_));
  Json::Value root;
  if (in.vt != kPWVtBstr || !KWPageJson::Parse(in.bstrVal.str(), &root)) {
    if (callback) callback->Invoke(kCallbackStored, nullptr);
    return E_FAIL;
  }
  // A list that is no list leaves nothing to wait for: the task must not wait for ever.
  if (!root.isArray() || root.empty()) {
    if (callback) callback->Invoke(kCallbackStored, nullptr);
    return S_OK;
  }
  callback_ = callback;
  canceled_ = false;
  for (const Json::Value& picture : root) {
    if (picture.isObject()) Dispatch(picture);
  }
  // With jobs out, the last of them starts the web pictures from OnJobDone_Main: for [data, http,
  // http] dataJobs_ is 1 and queue_ holds 2, so nothing is asked here. With web pictures only, no
  // job would come back to start them.
  if (dataJobs_ == 0 && fileJobs_ == 0) {
    // A list of nothing the worker takes ends at once rather than never.
    if (queue_.empty())
      Finish();
    else
      GetRawDataOfCacheImg();
  }
  return S_OK;
}

void CKWImageReplaceWorker::Dispatch(const Json::Value& picture) {
  const CKWStringW type = KWPageJson::String(picture, "type");
  const std::string id = IdOf(picture);
  const Json::Value& raw = picture["rawData"];
  const std::string rawText = raw.isString() ? raw.asString() : std::string();
  if (type == u"data") {
    const CKWStringW suffix = TempImageFiles::SuffixOfImgType(KWPageJson::String(picture, "imgType"));
    const CKWStringW path = TempImageFiles::NewPlainPath(suffix);
    // Raised before the step is posted and lowered on the UI loop when it reports, so the count
    // cannot reach zero while a step is out.
    ++dataJobs_;
    PostLogicTask(weak_.MakeTask(&CKWImageReplaceWorker::ExtractData_Logic, id, CKWStringA(rawText), path));
  } else if (type == u"file") {
    const CKWStringW source = CKWStringW::FromUtf8(rawText);
    const CKWStringW path = TempImageFiles::NewPlainPath(TempImageFiles::SuffixOfFile(source));
    // The manager's store is the UI loop's: the related-file test is made here.
    BOOL related = FALSE;
    CKWComPtr<ITrovaryMgr> mgr;
    if (GetTrovaryMgr(&mgr) && mgr) mgr->IsRelatedFile(LocalID(), source, &related);
    ++fileJobs_;
    PostLogicTask(weak_.MakeTask(&CKWImageReplaceWorker::ExtractLocalFile_Logic, id, source, path, related != FALSE));
  } else if (type == u"http" || type == u"https") {
    queue_.push_back(NetPicture{id, CKWStringW::FromUtf8(rawText)});
  }
}

HRESULT CKWImageReplaceWorker::GetRawDataOfCacheImg() {
  if (!view_ || queue_.empty()) return E_FAIL;
  // awaited_ marks the one open question: the answer or the timeout clears it, and whichever comes
  // second finds nothing to do.
  awaited_ = queue_.front().url;
  view_->CallScriptNoReply(u"VGetCacheImageByUrl", 1, &awaited_, nullptr);
  KWTimer::SetTimeout(kCacheWaitMs, timer_.get(), kTimerCacheWait);
  TROVARY_LOG(kLogProgress, u"CKWImageReplaceWorker::GetRawDataOfCacheImg!获取图片缓存[dwLocalID=%d][url=%s]", LocalID(),
              awaited_.c_str());
  return S_OK;
}

HRESULT CKWImageReplaceWorker::OnRawDataOfCacheImg(const CKWStringW& url, const CKWStringA& data) {
  if (queue_.empty()) return E_FAIL;
  // Only the picture asked for, once: a late or repeated answer changes nothing.
  if (canceled_ || awaited_.IsEmpty() || url != awaited_ || queue_.front().url != url) return S_OK;
  // Cleared at once, though the picture stays in queue_ until its save is reported: a second
  // answer for the same address would otherwise save it twice.
  awaited_.Empty();
  KWTimer::EraseTimerCallback(timer_.get(), kTimerCacheWait);
  const CKWStringW path = TempImageFiles::NewPlainPath(CKWStringW());
  PostLogicTask(weak_.MakeTask(&CKWImageReplaceWorker::SaveCacheImg_Logic, queue_.front().id, data, url, path));
  return S_OK;
}

void CKWImageReplaceWorker::ExtractData_Logic(std::string id, CKWStringA data, CKWStringW path) {
  if (stopSteps_) return PostDone(kKindData, id, JobResult());
  JobResult result;
  if (TempImageFiles::WriteBase64(data, path)) result.path = path;
  PostDone(kKindData, id, std::move(result));
}

void CKWImageReplaceWorker::ExtractLocalFile_Logic(std::string id, CKWStringW source, CKWStringW path, bool related) {
  if (stopSteps_) return PostDone(kKindFile, id, JobResult());
  JobResult result;
  // Three outcomes: a related file is left alone and reports an empty result, a copied one reports
  // path and source, and one that cannot be copied is refused, which later empties its tag.
  if (!related) {
    TROVARY_LOG(kLogProgress, u"CKWImageReplaceWorker::ExtractLocalFile_Logic!Begin Copy File[src:%s][dst:%s]",
                source.c_str(), path.c_str());
    const HRESULT hr = CopyLocalFile_Logic(source, path);
    if (SUCCEEDED(hr)) {
      result.path = path;
      result.source = source;
    } else {
      result.refused = true;
    }
    TROVARY_LOG(kLogProgress, u"CKWImageReplaceWorker::ExtractLocalFile_Logic!End Copy File[src:%s][dst:%s][hr:%d]",
                source.c_str(), path.c_str(), static_cast<int>(hr));
  }
  PostDone(kKindFile, id, std::move(result));
}

HRESULT CKWImageReplaceWorker::CopyLocalFile_Logic(const CKWStringW& source, const CKWStringW& path) {
  const CKWStringW plain = FS::ConvertToPureFile(source);
  if (plain.IsEmpty() || path.IsEmpty() || !FS::IsFileExist(plain)) {
    TROVARY_LOG(kLogProgress, u"CKWImageReplaceWorker::CopyLocalFile_Logic! CopyFile failed!!! path=%s, errCode = %u",
                source.c_str(), static_cast<unsigned>(FS::kErrorFileNotFound));
    return KW_HR(0x80070000u | FS::kErrorFileNotFound);
  }
  // Only a file the codec reads as a picture is copied: a page may name any file of the machine.
  if (!KWEditorImages::IsSupportedImageFormat(plain)) {
    TROVARY_LOG(kLogProgress, u"CKWImageReplaceWorker::CopyLocalFile_Logic!不是图片,不复制[path=%s]", source.c_str());
    return E_INVALIDARG;
  }
  if (FS::CopyFileW(plain, path, TRUE)) return S_OK;
  // Read before the log call, which could change it.
  const DWORD error = FS::GetLastError();
  TROVARY_LOG(kLogProgress, u"CKWImageReplaceWorker::CopyLocalFile_Logic! CopyFile failed!!! path=%s, errCode = %u",
              source.c_str(), static_cast<unsigned>(error));
  // The system's code goes into the low 16 bits under the failure prefix: error 5 gives
  // 0x80070005, and even error 0 gives 0x80070000, which the caller still sees as a failure.
  return KW_HR(0x80070000u | (error & 0xFFFFu));
}

void CKWImageReplaceWorker::SaveCacheImg_Logic(std::string id, CKWStringA data, CKWStringW url, CKWStringW path) {
  if (stopSteps_) return PostDone(kKindHttp, id, JobResult());
  JobResult result;
  // Empty or unwritable data leaves the result blank: the picture goes out of the queue without
  // entering a list, and is not counted as refused.
  if (!data.IsEmpty() && TempImageFiles::WriteBase64(data, path)) {
    result.path = path;
    result.source = url;
  }
  PostDone(kKindHttp, id, std::move(result));
}

// Every step answers the UI loop, even one that did nothing: the last count of the worker is then
// given back there, and the worker never goes on the logic loop.
void CKWImageReplaceWorker::PostDone(const char* kind, const std::string& id, JobResult result) {
  PostMainTask(weak_.MakeTask(&CKWImageReplaceWorker::OnJobDone_Main, std::string(kind), id, std::move(result)));
}

void CKWImageReplaceWorker::OnJobDone_Main(std::string kind, std::string id, JobResult result) {
  if (canceled_) {
    // CancelFinalWork_Main has already answered the task, so a file finished too late is only
    // handed over here.
    if (!result.path.IsEmpty()) CWebRichEditorGC::GetInstance()->AddFile(result.path);
    return;
  }
  if (!result.path.IsEmpty()) AddImgInfo(id, result.path);
  // Inline pictures set no source, so only copied files and saved web pictures reach the replaced
  // list.
  if (!result.path.IsEmpty() && !result.source.IsEmpty()) AddReplaced(result.source, result.path);
  if (result.refused) refusedIds_.push_back(id);
  if (kind == kKindData) {
    --dataJobs_;
  } else if (kind == kKindFile) {
    --fileJobs_;
  } else if (kind == kKindHttp && !queue_.empty()) {
    // Only the first web picture is ever asked for.
    queue_.erase(queue_.begin());
  }
  // With 2 data jobs and 1 web picture, the first answer returns here and the second goes on to
  // ask the page.
  if (dataJobs_ > 0 || fileJobs_ > 0) return;
  if (!queue_.empty()) {
    if (awaited_.IsEmpty()) GetRawDataOfCacheImg();
    return;
  }
  Finish();
}

void CKWImageReplaceWorker::Finish() {
  // The callback may release this worker.
  CKWComPtr<IKWImageReplaceWorker> self(this);
  CKWComPtr<IKWCallback> callback = std::move(callback_);
  if (!callback) return;
  CKWComPtr<IKWData> result;
  if (FAILED(Util::Data::CreateKWData(&result)) || !result) {
    callback->Invoke(kCallbackStored, nullptr);
    return;
  }
  Json::Value images(Json::arrayValue);
  if (imgInfos_) ImgInfosToJson(imgInfos_, images);
  // A picture that was not taken keeps no source: its tag is emptied, so it can reach no list.
  for (const std::string& id : refusedIds_) {
    // An entry such as {"id": "2", "rawData": ""} also tells CKWHandEditDataLogic which picture to
    // leave out: NeutralisedIds finds it by the empty text.
    Json::Value neutral(Json::objectValue);
    neutral["id"] = id;
    neutral["rawData"] = "";
    images.append(neutral);
  }
  // Set only when there is something to swap: without strImgJSON the logic skips the tag script
  // but still reads the page back.
  if (!images.empty()) result->SetString("strImgJSON", KWEditorImages::JsonToText(images));
  if (imgInfos_) result->SetData("newImgInfoCache", imgInfos_);
  if (replaced_) result->SetArray("repImgList", replaced_);
  callback->Invoke(kCallbackStored, result);
}

HRESULT CKWImageReplaceWorker::CancelProcess() {
  if (!IsRunning()) {
    TROVARY_LOG(kLogProgress, u"CKWImageReplaceWorker::CancelProcess!No running~");
    return S_OK;
  }
  // stopSteps_ is read by the steps on the logic loop, which then write nothing; canceled_ is read
  // on the UI loop, where a step already past its check has its file collected.
  stopSteps_ = true;
  canceled_ = true;
  CancelFinalWork_Main();
  return S_OK;
}

void CKWImageReplaceWorker::CancelFinalWork_Main() {
  CKWComPtr<IKWImageReplaceWorker> self(this);
  // Timer and awaited_ go first, so neither a timeout nor a late answer can move the queue on.
  KWTimer::EraseTimerCallback(timer_.get(), kTimerCacheWait);
  awaited_.Empty();
  CKWComPtr<IKWArray> infos;
  // Files of jobs already reported are found through imgInfos_, and each path is wrapped in a tree
  // of its own under strPath. A file still being written is handed over later by OnJobDone_Main.
  if (imgInfos_ && SUCCEEDED(imgInfos_->GetArray(kImgInfoArray, &infos)) && infos) {
    std::deque<CKWComPtr<IKWData>> files;
    for (size_t i = 0, n = infos->GetCount(); i < n; ++i) {
      CKWComPtr<IKWData> info;
      if (FAILED(infos->GetData(i, &info)) || !info) continue;
      CKWComPtr<IKWData> file;
      if (FAILED(Util::Data::CreateKWData(&file)) || !file) continue;
      file->SetString("strPath", info->GetString(kImgInfoPath));
      files.push_back(file);
    }
    if (!files.empty()) CWebRichEditorGC::GetInstance()->AddFiles(files);
  }
  TROVARY_LOG(kLogProgress, u"CKWImageReplaceWorker::CancelFinalWork_Main!取消任务执行~");
  CKWComPtr<IKWCallback> callback = std::move(callback_);
  if (callback) callback->Invoke(kCallbackDropped, nullptr);
}

void CKWImageReplaceWorker::AddImgInfo(const std::string& id, const CKWStringW& path) {
  Json::Value object(Json::objectValue);
  object["id"] = id;
  object["rawData"] = path.ToUtf8();
  CKWComPtr<IKWData> info;
  if (FAILED(ImgInfoFromJson(&object, &info)) || !info) return;
  // Made with the first picture, so when no file was written imgInfos_ stays null and Finish sets
  // no newImgInfoCache.
  if (!imgInfos_) {
    if (FAILED(Util::Data::CreateKWData(&imgInfos_)) || !imgInfos_) return;
    CKWComPtr<IKWArray> array;
    if (FAILED(Util::Data::CreateKWArray(&array)) || !array) return;
    imgInfos_->SetArray(kImgInfoArray, array);
  }
  CKWComPtr<IKWArray> array;
  if (SUCCEEDED(imgInfos_->GetArray(kImgInfoArray, &array)) && array) array->AddData(info);
}

void CKWImageReplaceWorker::AddReplaced(const CKWStringW& source, const CKWStringW& path) {
  // Made on the first entry; if that fails, the pair is dropped and the rest of the work goes on.
  if (!replaced_ && (FAILED(Util::Data::CreateKWArray(&replaced_)) || !replaced_)) return;
  CKWComPtr<IKWData> entry;
  if (FAILED(Util::Data::CreateKWData(&entry)) || !entry) return;
  entry->SetString(kSrcPathKey, source);
  entry->SetString(kDstPathKey, path);
  replaced_->AddData(entry);
}

HRESULT CKWImageReplaceWorker::OnTimer(DWORD timerId) {
  if (timerId != kTimerCacheWait || awaited_.IsEmpty() || queue_.empty()) return S_OK;
  TROVARY_LOG(kLogProgress, u"CKWImageReplaceWorker::OnTimer!图片缓存等待超时[dwLocalID=%d][url=%s]", LocalID(),
              awaited_.c_str());
  // Cleared before OnJobDone_Main, which asks for the next picture only while awaited_ is empty.
  // With [a, b] queued and a timed out, a is removed, b is asked for, and a late answer for a no
  // longer matches.
  awaited_.Empty();
  OnJobDone_Main(kKindHttp, queue_.front().id, JobResult());
  return S_OK;
}
