// The download of a group item's listed files (ToDownFiles): one request per file, each answer
// judged by its error header and the file placed at its target. One job per call; every file is
// counted done or failed (one not sent, one whose transfer failed), so every job calls back once.
#include "client/basalt/KWFileSystem.h"
#include "core/base/KWCoreLog.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/media/ImageFiles.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/reports/DataReport.h"
#include "core/reports/OpErrorReport.h"
#include "group/net/GroupCollectionNet.h"
#include "group/store/GroupDataCenter.h"

namespace {

constexpr char kToDownFiles[] = "ToDownFiles";
constexpr char kCid[] = "strCid";
constexpr char kDownUrl[] = "strDownUrl";
// A picture type whose address is used as it stands, without a size.
constexpr DWORD kPicTypeOriginal = 2;
// Stands in for a missing dwSize, so that an entry without a size can be told from one with a size
// of 0.
constexpr DWORD kNoSize = 0xFFFFFFFFu;

CKWDataReport* Reporter() { return CKWDataReport::GetGroupInstance(); }

CKWComPtr<IKWData> StoredItem(DWORD lid) {
  CKWComPtr<IKWData> item;
  if (FAILED(GetGroupDataCenter()->GetItemData(lid, &item))) item = nullptr;
  return item;
}

}  // namespace

// A FALSE from StartPictureDownloads is taken as nothing to fetch, so success is reported here at
// once. After TRUE the callback belongs to the job and must not be called here as well. E_FAIL is
// returned only when the item is not in the store.
HRESULT CGroupCollectionNet::DownloadItemPictures(DWORD lid, IKWLogicCallback* callback, BOOL bSkipExisting) {
  CKWComPtr<IKWData> item = StoredItem(lid);
  if (!item) {
    if (callback) callback->Invoke(kCallbackFailed, kCallbackPicturesDownloaded, nullptr);
    return E_FAIL;
  }
  if (!StartPictureDownloads(lid, item, callback, bSkipExisting)) {
    TROVARY_LOG(kLogProgress, u"没有下载的图片，直接成功!");
    if (callback) callback->Invoke(0, kCallbackPicturesDownloaded, item);
  }
  return S_OK;
}

// Starts one request per listed file, all sharing a single job. It returns TRUE when the job has
// taken over the callback or already used it for a failure.
BOOL CGroupCollectionNet::StartPictureDownloads(DWORD lid, IKWData* item, IKWLogicCallback* callback,
                                                BOOL bSkipExisting) {
  CKWComPtr<IKWArray> files = ItemTrees::SubArray(item, kToDownFiles);
  if (!files || files->GetCount() == 0) return FALSE;
  RequestContext made = NewRequestContext(lid, callback);
  made->pData = files;
  // Several requests point to this one context, so it is released by counting files and not by
  // whichever reply comes first.
  PendingRequest* job = HoldContext(std::move(made));
  if (!job) return FALSE;
  const DWORD total = static_cast<DWORD>(files->GetCount());
  // The total includes files that turn out to exist or cannot be sent; each of them must be
  // counted later, or the job would never reach its total.
  GetTransferCounters(job) = TransferCounters{total, 0, 0};
  CKWStringW cid;
  if (FAILED(GetGroupDataCenter()->GetCidByLid(lid, cid))) cid.Empty();

  // Tallied here and passed to CountJob after the loop, because CountJob may free the job while
  // requests still have to be made with it. With 5 files, 2 existing, 1 unsent and 2 sent, it
  // starts the count at 3 and the two replies bring it to 5.
  DWORD sent = 0;
  DWORD existing = 0;
  DWORD unsent = 0;
  for (DWORD i = 0; i < total; ++i) {
    CKWComPtr<IKWData> entry = ItemTrees::EntryAt(files, i);
    if (!entry) {
      ++unsent;
      continue;
    }
    const CKWStringW target = entry->GetString(ItemKey::strLocalPathToSave);
    // An entry without a target path is never taken as existing and is always requested.
    if (!target.IsEmpty() && bSkipExisting && FS::IsFileExist(target.c_str())) {
      ++existing;
      continue;
    }
    const CKWStringW base = entry->GetString("strUrl");
    const DWORD size = entry->GetDWord(ItemKey::dwSize, kNoSize);
    // The size is appended directly to the address: strUrl "p/" with dwSize 200 gives "p/200".
    // Type 2 or a missing size leaves the address as it is.
    const CKWStringW url = entry->GetDWord(ItemKey::dwPicType, 0) == kPicTypeOriginal || size == kNoSize
                               ? base
                               : CKWStringW::Formatted(u"%s%u", base.c_str(), size);
    CKWComPtr<IKWData> custom;
    // Each request gets its own copy, so the cid and address added for error reports do not end up
    // in the item's entry. The reply also reads the target path from this copy.
    if (SUCCEEDED(entry->Clone(&custom)) && custom) {
      custom->SetString(kCid, cid.c_str());
      custom->SetString(kDownUrl, url.c_str());
    }
    if (custom && SendDownload(url, job, custom)) {
      ++sent;
      continue;
    }
    const CKWStringW text = cid + u":" + url;
    Reporter()->ReportGroupPicDownloadResult(kReportNotSent);
    ReportGroupOpError(kOpGroupPicDownload, kErrTypeNotMade, kOpErrNotSent, text);
    TROVARY_LOG(kLogProgress, u"URL:<%s>", text.c_str());
    ++unsent;
  }
  // A file that could not be asked for counts failed, so that the job still ends.
  if (unsent) FailJob(job, kCallbackPicturesDownloaded, item);
  // No reply will come to free the job, so it is freed here. If every file already existed, FALSE
  // lets the caller report success; if any could not be sent, FailJob has already called back and
  // TRUE prevents a second call.
  if (sent == 0) {
    FreeContext(job);
    return unsent > 0;
  }
  CountJob(job, existing, unsent, kCallbackPicturesDownloaded);
  return TRUE;
}

// Settles exactly one file of the job, as done or as failed. CountJob has to come last on each
// path, since it may free the job.
void CGroupCollectionNet::OnPictureDownloadReply(CKWHttpDownload* request, IKWData* custom) {
  PendingRequest* job = TakePendingRequest(request);
  if (!job || !custom) return;
  DWORD errNo = 0;
  request->QueryInfo(u"X-ErrNo", &errNo);
  if (errNo != 0) {
    // Must precede CountJob: it uses up the callback, so the job cannot report success later, and
    // it reads the local id while the job still exists.
    FailJob(job, kCallbackPicturesDownloaded, StoredItem(job->dwLocalId));
    const CKWStringW text =
        CKWStringW::Formatted(u"%s:%s", custom->GetString(kCid).c_str(), custom->GetString(kDownUrl).c_str());
    Reporter()->ReportGroupPicDownloadResult(kReportServerFailure);
    ReportGroupOpError(kOpGroupPicDownload, kErrTypeServer, errNo, text);
    TROVARY_LOG(kLogProgress, u"图片下载已回包,下载错误：dwErrorCode=%u！URL:<%s>", errNo, text.c_str());
    CountJob(job, 0, 1, kCallbackPicturesDownloaded);
    return;
  }
  const CKWStringW target = custom->GetString(ItemKey::strLocalPathToSave);
  CKWStringW received;
  if (request->GetDownloadedFilePath(received)) {
    // A converted picture is written to the target by the conversion, which leaves the received
    // file to be deleted. If it cannot be converted, the received file itself is moved to the
    // target unchanged.
    if (SUCCEEDED(ConvertImageFile(received, target)))
      FS::DeleteFileW(received.c_str());
    else
      request->MoveDownloadFile(target.c_str(), TRUE);
  }
  Reporter()->ReportGroupPicDownloadResult(kReportOk);
  CountJob(job, 1, 0, kCallbackPicturesDownloaded);
}
