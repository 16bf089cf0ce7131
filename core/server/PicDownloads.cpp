// The download of an item's pictures: one GET per entry of its ToDownFiles, all started
// together, each answer written to the entry's target in the store (turned upright when the
// codec can), and one outcome per item for the caller. Every entry is counted, started or not,
// so every job ends.
#include <string>

#include "client/basalt/KWFileSystem.h"
#include "core/codes/ItemForms.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/codes/Sentinels.h"
#include "core/server/PicDownloads.h"
#include "core/media/ImageFiles.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/base/KWCoreLog.h"

namespace {

constexpr char kCid[] = "strCid";
constexpr char kDownUrl[] = "strDownUrl";

CKWComPtr<IKWData> StoredItem(const ICollectStore& store, DWORD lid) {
  CKWComPtr<IKWData> item;
  if (FAILED(store.GetItemData(lid, &item))) item = nullptr;
  return item;
}

// Whether `path` names a file below the store's folder. Alias paths that climb out resolve to
// nothing; plain paths are taken as written, so any "." or ".." segment disqualifies them.
bool IsInsideStore(const ICollectStore& store, const CKWStringW& path) {
  if (path.IsEmpty()) return false;
  const std::string plain = FS::ConvertToPureFile(path).ToUtf8();
  const std::string root = FS::GetFileSystemDirectory(store.RootAlias()).ToUtf8();
  if (plain.empty() || root.empty() || root == "/") return false;
  size_t start = 0;
  while (start <= plain.size()) {
    size_t end = plain.find('/', start);
    if (end == std::string::npos) end = plain.size();
    const std::string segment = plain.substr(start, end - start);
    if (segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return plain.size() > root.size() + 1 && plain.compare(0, root.size(), root) == 0 && plain[root.size()] == '/';
}

// "<server id>:<address>", the text of the download reports.
CKWStringW ReportText(IKWData* customData) {
  CKWStringW cid;
  CKWStringW url;
  if (customData) {
    cid = customData->GetString(kCid);
    url = customData->GetString(kDownUrl);
  }
  return CKWStringW::Formatted(u"%s:%s", cid.c_str(), url.c_str());
}

// Why a finished download brought no picture: the server's "X-ErrNo"; else the HTTP status of
// an answer other than 2xx; else 500000 for an answer without a body. 0 when there is a picture.
DWORD RefusalCode(CKWHttpDownload* request, bool hasFile) {
  DWORD errNo = 0;
  if (request->QueryInfo(u"X-ErrNo", &errNo) && errNo != 0) return errNo;
  const DWORD status = request->GetStatusCode();
  if (status < 200 || status >= 300) return status;
  return hasFile ? 0 : kOpErrPacketIncomplete;
}

}  // namespace

HRESULT CKWPicDownloads::DownloadItem(DWORD dwLocalId, IKWLogicCallback* callback, BOOL bSkipExisting) {
  CKWComPtr<IKWData> item = StoredItem(Store(), dwLocalId);
  if (!item) {
    if (callback) callback->Invoke(kCallbackFailed, kCallbackPicturesDownloaded, nullptr);
    return E_FAIL;
  }
  if (!Start(dwLocalId, item, callback, bSkipExisting)) {
    TROVARY_LOG(kLogProgress, u"没有下载的图片，直接成功!");
    if (callback) callback->Invoke(0, kCallbackPicturesDownloaded, item);
  }
  return S_OK;
}

BOOL CKWPicDownloads::Start(DWORD dwLocalId, IKWData* item, IKWLogicCallback* callback,
                                            BOOL bSkipExisting) {
  CKWComPtr<IKWArray> files;
  if (!item || FAILED(item->GetArray(ItemKey::ToDownFiles, &files)) || !files || files->GetCount() == 0)
    return FALSE;
  const DWORD total = static_cast<DWORD>(files->GetCount());
  // The job's requests share the context: the table holds it from the start.
  PendingRequest* context = m_net.HoldContext(NewRequestContext(dwLocalId, callback));
  context->pData = files;
  m_net.GetTransferCounters(context) = TransferCounters{total, 0, 0};

  CKWStringW cid;
  if (FAILED(Store().GetCidByLid(dwLocalId, cid))) cid.Empty();
  DWORD started = 0;
  DWORD skipped = 0;
  DWORD failed = 0;
  for (DWORD i = 0; i < total; ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(files->GetData(i, &entry)) || !entry) {
      ++failed;
      continue;
    }
    const CKWStringW url = entry->GetString(ItemKey::strUrl);
    const DWORD size = entry->GetDWord(ItemKey::dwSize, kNoValue);
    const DWORD picType = entry->GetDWord(ItemKey::dwPicType, 0);
    CKWStringW target = entry->GetString(ItemKey::strLocalPathToSave);
    if (!IsInsideStore(Store(), target)) {
      // A target from a record never leads the server's bytes out of the store: the picture
      // gets a new home there, which the entry keeps for whoever applies the download.
      CKWStringW safe;
      Store().NewImagePath(target, safe);
      TROVARY_LOG(kLogDetail, u"CKWCollectLogicBase::StartPicDownloads!target outside the store[%s] -> [%s]",
                  target.c_str(), safe.c_str());
      target = safe;
      entry->SetString(ItemKey::strLocalPathToSave, target);
      item->SetModified(true);
    }
    if (bSkipExisting && FS::IsFileExist(target)) {
      ++skipped;
      continue;
    }
    CKWStringW address = url;
    if (picType != kPicTypeFixedUrl && size != kNoValue) address = CKWStringW::Formatted(u"%s%u", url.c_str(), size);

    CKWComPtr<IKWData> customData;
    if (FAILED(entry->Clone(&customData)) || !customData) customData = nullptr;
    if (customData) {
      customData->SetString(kCid, cid);
      customData->SetString(kDownUrl, address);
    }
    if (customData && m_net.SendDownload(address, context, customData)) {
      ++started;
      continue;
    }
    const CKWStringW text = CKWStringW::Formatted(u"%s:%s", cid.c_str(), address.c_str());
    Profile().ReportResult(CollectCommand::PicDownload, kReportNotSent);
    Profile().ReportOpError(OpType(), kErrTypeNotMade, kOpErrNotSent, text);
    TROVARY_LOG(kLogDetail, u"URL:<%s>", text.c_str());
    ++failed;
  }
  if (started == 0 && failed == 0) {
    m_net.EraseTransferCounters(context);
    m_net.FreeContext(context);
    return FALSE;
  }
  Count(context, skipped, failed);
  return TRUE;
}

void CKWPicDownloads::Count(PendingRequest*& context, DWORD dwDone, DWORD dwFailed) {
  if (!context) return;
  TransferCounters& counters = m_net.GetTransferCounters(context);
  counters.dwSucceeded += dwDone;
  counters.dwFailed += dwFailed;
  // With no request of the job left, what is not counted yet can never arrive.
  if (!m_net.IsContextPending(context) && counters.dwSucceeded + counters.dwFailed < counters.dwTotal) {
    const DWORD missing = counters.dwTotal - counters.dwSucceeded - counters.dwFailed;
    counters.dwFailed += missing;
    dwFailed += missing;
  }
  const bool succeeded = counters.IsAllDone();
  const bool over = counters.dwSucceeded + counters.dwFailed >= counters.dwTotal;
  if ((dwFailed > 0 || succeeded) && context->pCallback) {
    // One outcome per job: the callback goes before it is called.
    CKWComPtr<IKWLogicCallback> callback = context->pCallback;
    context->pCallback = nullptr;
    callback->Invoke(dwFailed > 0 ? kCallbackFailed : 0, kCallbackPicturesDownloaded,
                     StoredItem(Store(), context->dwLocalId));
  }
  if (over) {
    m_net.EraseTransferCounters(context);
    m_net.FreeContext(context);
  }
}

void CKWPicDownloads::OnDownloadReply(CKWHttpDownload* request, IKWData* customData) {
  PendingRequest* context = m_net.TakePendingRequest(request);
  CKWStringW temp;
  const bool hasFile = request->GetDownloadedFilePath(temp) != FALSE;
  const DWORD refusal = RefusalCode(request, hasFile);
  if (refusal != 0) {
    const CKWStringW text = ReportText(customData);
    Profile().ReportResult(CollectCommand::PicDownload, kReportServerFailure);
    Profile().ReportOpError(OpType(), kErrTypeServer, refusal, text);
    TROVARY_LOG(kLogDetail, u"图片下载已回包,下载错误：dwErrorCode=%u！URL:<%s>", refusal,
                customData ? customData->GetString(kDownUrl).c_str() : u"");
    Count(context, 0, 1);
  } else {
    const CKWStringW target = customData ? customData->GetString(ItemKey::strLocalPathToSave) : CKWStringW();
    if (IsInsideStore(Store(), target)) {
      if (SUCCEEDED(ConvertImageFile(temp, target)))
        FS::DeleteFileW(temp);
      else
        request->MoveDownloadFile(target, TRUE);
    }
    Profile().ReportResult(CollectCommand::PicDownload, kReportOk);
    Count(context, 1, 0);
  }
}

void CKWPicDownloads::FailRequest(IKWData* requestData, PendingRequest*& context) {
  if (!requestData || !context) return;
  if (requestData->GetDWord(RequestKey::dwHttpType, 0) == kHttpTypePicDownload) Count(context, 0, 1);
}
