// The upload of an item's pictures: fast uploads in batches of 10 for the pictures the server
// never saw, direct uploads of the bytes for those it named but holds no bytes of, and the
// server's ids and addresses written into the item's PicInfos. One job per call, sharing one
// context; its counters decide when it is over, and every picture is counted, so every job ends.
#include "client/basalt/KWFileSystem.h"
#include "core/codes/ServerRetcodes.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/server/PicUploads.h"
#include "core/server/CoreRequests.h"
#include "core/protocol/ServerPack.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/base/KWCoreLog.h"
#include "core/protocol/ServerRecordMap.h"

namespace {

using namespace PicJob;

// Keys of the fast-upload reply.
constexpr char kRetcode[] = "retcode";
constexpr char kPicResultList[] = "pic_result_list";
constexpr char kResult[] = "result";
constexpr char kPicInfoRecord[] = "pic_info";

using ItemTrees::EntryAt;
using ItemTrees::NewTree;
using ItemTrees::SubArray;
using ItemTrees::SubTree;

CKWComPtr<IKWData> StoredItem(const CKWCollectNetBase& net, DWORD lid) {
  CKWComPtr<IKWData> item;
  if (FAILED(net.Profile().Store().GetItemData(lid, &item))) item = nullptr;
  return item;
}

// What every request of a job carries about the item as it was when the job began.
struct JobInfo {
  bool hasDraft = false;
  UINT64 baseTime = 0;

  static JobInfo Of(IKWData* customData) {
    JobInfo info;
    if (customData) {
      info.hasDraft = customData->GetBool(kHasDraft, false);
      info.baseTime = customData->GetTime64(RequestKey::uBaseLocalTime, 0);
    }
    return info;
  }
  void WriteTo(IKWData* data) const {
    data->SetBool(kHasDraft, hasDraft);
    data->SetTime64(RequestKey::uBaseLocalTime, baseTime);
  }
};

// The job's one failure notice; the callback is dropped first, so nothing of the job calls it
// again.
void TellFailure(PendingRequest* context, const JobInfo& info, DWORD errCode) {
  if (!context || !context->pCallback) return;
  CKWComPtr<IKWLogicCallback> callback = context->pCallback;
  context->pCallback = nullptr;
  CKWComPtr<IKWData> data = NewTree();
  if (data) {
    data->SetDWord(ItemKey::dwId, context->dwLocalId);
    info.WriteTo(data);
    data->SetDWord(kErrCode, errCode);
  }
  callback->Invoke(kCallbackFailed, kCallbackUploaded, data);
}

CKWComPtr<IKWData> NewUploadData(const CKWStringW& picId, IKWData* picInfo, const JobInfo& info) {
  CKWComPtr<IKWData> data = NewTree();
  if (!data) return nullptr;
  data->SetDWord(kRetryCount, 0);
  data->SetString(kPicId, picId);
  if (picInfo) data->SetData(kPicInfo, picInfo);
  info.WriteTo(data);
  return data;
}

// The operation-error and usage reports of a picture whose upload could not be started.
void ReportNotStarted(const ICollectProfile& profile, IKWData* uploadData) {
  profile.ReportResult(CollectCommand::PicUpload, kReportNotSent);
  const DWORD code = uploadData ? uploadData->GetDWord(kErrCode, kPicUploadNotSent) : kPicUploadNotSent;
  profile.ReportOpError(profile.Command(CollectCommand::PicUpload).opType, kErrTypeNotMade, code, CKWStringW());
}

// The upload's return code: the "User-ReturnCode" header; without one, 0 for a 2xx answer and
// the HTTP status otherwise, so that an error page never counts as an accepted picture.
DWORD UploadReturnCode(CKWHttpDownload* request) {
  DWORD code = 0;
  if (request->QueryInfo(u"User-ReturnCode", &code)) return code;
  const DWORD status = request->GetStatusCode();
  return status >= 200 && status < 300 ? 0 : status;
}

// Counts finished pictures of an upload job. The job that has succeeded tells its callback the
// item; the job that is over goes with its counters (the context, once no request holds it).
void CountPicUploads(CKWCollectNetBase& self, PendingRequest*& context, DWORD done, DWORD failed) {
  if (!context) return;
  TransferCounters& counters = self.GetTransferCounters(context);
  counters.dwSucceeded += done;
  counters.dwFailed += failed;
  if (counters.IsAllDone() && context->pCallback) {
    CKWComPtr<IKWLogicCallback> callback = context->pCallback;
    context->pCallback = nullptr;
    callback->Invoke(0, kCallbackUploaded, StoredItem(self, context->dwLocalId));
  }
  const TransferCounters& now = self.GetTransferCounters(context);
  if (now.dwSucceeded + now.dwFailed >= now.dwTotal) {
    self.EraseTransferCounters(context);
    self.FreeContext(context);
  }
}

// A handler's last word on a context that no request holds any more: nothing can finish the
// job after this, so it fails (when nobody heard of it yet) and goes.
void ReleaseIdleJob(CKWCollectNetBase& self, PendingRequest*& context, const JobInfo& info) {
  if (!context || self.IsContextPending(context)) return;
  TellFailure(context, info, kPicUploadRefused);
  self.FreeContext(context);
}

// PicInfos entries are sub-trees: the item's own change mark tells the store to write it.
void MarkChanged(IKWData* item) {
  if (item) item->SetModified(true);
}

}  // namespace

HRESULT CKWPicUploads::UploadItem(DWORD dwLocalId, IKWLogicCallback* callback) {
  CKWComPtr<IKWData> item = StoredItem(m_net, dwLocalId);
  if (!item) {
    if (callback) {
      CKWComPtr<IKWData> data = NewTree();
      if (data) data->SetDWord(kErrCode, kOpErrItemChanged);
      callback->Invoke(kCallbackFailed, kCallbackUploaded, data);
    }
    return E_FAIL;
  }
  const KWPicsToUpload toSend = GetPicsToUpload(item);
  const CKWComPtr<IKWArray>& fresh = toSend.fresh;
  const CKWComPtr<IKWArray>& unconfirmed = toSend.unconfirmed;
  const DWORD freshCount = toSend.freshCount;
  const DWORD unconfirmedCount = toSend.unconfirmedCount;
  const DWORD total = toSend.Total();

  const DWORD scope = Profile().Store().ScopeOf(item);
  JobInfo info;
  info.baseTime = item->GetTime64(ItemKey::u64LocalTime, 0);
  info.hasDraft = item->HasField(ItemKey::Drafts);
  // The job's requests share the context: the table holds it from the start.
  PendingRequest* context = m_net.HoldContext(NewRequestContext(dwLocalId, callback));

  if (total == 0) {
    TROVARY_LOG(kLogProgress, u"没有上传的图片，直接成功!");
    context->pCallback = nullptr;
    if (callback) callback->Invoke(0, kCallbackUploaded, item);
    m_net.FreeContext(context);
    return S_OK;
  }
  TransferCounters& counters = m_net.GetTransferCounters(context);
  counters = TransferCounters{total, 0, 0};

  // Pictures handed to a request so far; a stop fails all the others, so the job still ends.
  DWORD started = 0;
  for (DWORD first = 0; first < freshCount; first += kFastUploadBatch) {
    CKWComPtr<IKWArray> batch;
    Util::Data::CreateKWArray(&batch);
    const DWORD end = first + kFastUploadBatch < freshCount ? first + kFastUploadBatch : freshCount;
    // Results pair with the sent pictures by position: every picture of the batch must make
    // a record, or the body is not sent at all.
    bool describable = batch != nullptr;
    for (DWORD i = first; describable && i < end; ++i) {
      CKWComPtr<IKWData> entry = EntryAt(fresh, i);
      CKWComPtr<IKWData> record;
      describable = entry && SUCCEEDED(PicInfoToFastUploadPic(entry, &record)) && record;
      if (describable) batch->AddData(entry);
    }
    CKWComPtr<IKWBuffer> packet;
    CKWComPtr<IKWData> customData = NewTree();
    bool sent = false;
    if (describable && customData && SUCCEEDED(m_net.BuildPicFastUploadRequest(batch, &packet, scope)) && packet) {
      customData->SetArray(kArray, batch);
      customData->SetBool(RequestKey::bFileUpload, false);
      info.WriteTo(customData);
      sent = m_net.SendCommand(packet, context, customData) != FALSE;
    }
    if (!sent) {
      TROVARY_LOG(kLogDetail, u"妙传本地图片发送请求失败");
      TellFailure(context, info, kPicUploadNotSent);
      Profile().ReportResult(CollectCommand::FastUpload, kReportNotSent);
      Profile().ReportOpError(Profile().Command(CollectCommand::FastUpload).opType, kErrTypeNotMade, kOpErrNotSent,
                              CKWStringW());
      CountPicUploads(m_net, context, 0, total - started);
      return E_FAIL;
    }
    started = end;
  }

  for (DWORD i = 0; i < unconfirmedCount; ++i) {
    CKWComPtr<IKWData> entry = EntryAt(unconfirmed, i);
    const CKWStringW picId = entry ? entry->GetString(ItemKey::strPicGuid) : CKWStringW();
    CKWComPtr<IKWData> uploadData = NewUploadData(picId, entry, info);
    const bool begun = uploadData && (UploadLocal(dwLocalId, picId, entry, context, uploadData) ||
                                      Retry(context, uploadData));
    if (!begun) {
      ReportNotStarted(Profile(), uploadData);
      TellFailure(context, info, uploadData ? uploadData->GetDWord(kErrCode, kPicUploadNotSent) : kPicUploadNotSent);
      CountPicUploads(m_net, context, 0, total - started);
      return E_FAIL;
    }
    ++started;
  }
  return S_OK;
}

BOOL CKWPicUploads::UploadLocal(DWORD dwLocalId, const CKWStringW& picId, IKWData* picInfo,
                                             PendingRequest* context, IKWData* customData) {
  if (!customData) return FALSE;
  const CKWStringW path = picInfo ? picInfo->GetString(ItemKey::PicRealPath) : CKWStringW();
  CKWComPtr<IKWData> item = StoredItem(m_net, dwLocalId);
  if (!item) {
    customData->SetDWord(kErrCode, kOpErrItemChanged);
    return FALSE;
  }
  if (path.IsEmpty() || !FS::IsFileExist(path)) {
    customData->SetDWord(kErrCode, kOpErrPictureMissing);
    TROVARY_LOG(kLogDetail, u"本地图片上传失败!图片不存在[localID:%d][%s][%s]", dwLocalId,
                item->GetString(ItemKey::uuidId).c_str(), path.c_str());
    return FALSE;
  }
  CKWComPtr<IKWBuffer> bytes = ReadWholeFile(path);
  if (!bytes) {
    customData->SetDWord(kErrCode, kPicUploadNotSent);
    return FALSE;
  }
  if (!m_net.SendPictureUpload(picId, bytes, context, customData)) {
    customData->SetDWord(kErrCode, kPicUploadNotSent);
    return FALSE;
  }
  return TRUE;
}

BOOL CKWPicUploads::Retry(PendingRequest* context, IKWData* customData) {
  if (!context || !customData) return FALSE;
  DWORD retries = customData->GetDWord(kRetryCount, 0);
  const CKWStringW picId = customData->GetString(kPicId);
  CKWComPtr<IKWData> picInfo = SubTree(customData, kPicInfo);
  while (retries < kMaxRetries) {
    ++retries;
    customData->SetDWord(kRetryCount, retries);
    TROVARY_LOG(kLogProgress, u"图片：%s，重试上传第%d次。", picId.c_str(), retries);
    if (UploadLocal(context->dwLocalId, picId, picInfo, context, customData)) return TRUE;
  }
  return FALSE;
}

void CKWPicUploads::OnFastUploadReply(PendingRequest* context, IKWData* rspBody, IKWData* customData,
                                               IKWData* head) {
  if (!context) return;
  const JobInfo info = JobInfo::Of(customData);
  CKWComPtr<IKWArray> sent = SubArray(customData, kArray);
  const DWORD batchSize = sent ? static_cast<DWORD>(sent->GetCount()) : 0;

  CKWComPtr<IKWData> item = StoredItem(m_net, context->dwLocalId);
  if (!item || item->GetTime64(ItemKey::u64LocalTime, 0) != info.baseTime) {
    TellFailure(context, info, kOpErrItemChanged);
    // The whole batch is answered for: its pictures will not be uploaded in this job.
    CountPicUploads(m_net, context, batchSize, 0);
    ReleaseIdleJob(m_net, context, info);
    return;
  }

  const int32_t retcode = head ? head->GetInt(kRetcode, -1) : -1;
  CKWComPtr<IKWArray> results = retcode == 0 ? SubArray(rspBody, kPicResultList) : nullptr;
  if (!results) {
    TellFailure(context, info, retcode == kRetStorageFull ? kOpErrStorageFull : kPicUploadRefused);
    CountPicUploads(m_net, context, 0, batchSize);
    ReleaseIdleJob(m_net, context, info);
    return;
  }

  DWORD answered = 0;
  const size_t pairs = results->GetCount() < batchSize ? results->GetCount() : batchSize;
  for (size_t i = 0; i < pairs && context; ++i) {
    CKWComPtr<IKWData> result = EntryAt(results, i);
    CKWComPtr<IKWData> picture = EntryAt(sent, i);
    if (!result || !picture) continue;
    ++answered;
    const DWORD code = result->GetDWord(kResult, kPicUploadRefused);
    CKWComPtr<IKWData> server = SubTree(result, kPicInfoRecord);
    CKWComPtr<IKWData> entry = ItemPicByRealPath(item, picture->GetString(ItemKey::PicRealPath));
    const CKWStringW picId = server ? server->GetString(ServerKey::pic_id) : CKWStringW();
    if (entry) {
      entry->SetString(ItemKey::strPicGuid, picId);
      CKWComPtr<IKWData> custom;
      if (SUCCEEDED(entry->GetOrCreateData(ItemKey::CustomeData, &custom)) && custom && server) {
        custom->SetString(ItemKey::strUrl, server->GetString(ServerKey::uri));
        custom->SetDWord(ItemKey::dwPicSize, server->GetDWord(ServerKey::size, 0));
        custom->SetDWord(ItemKey::dwPicHeight, server->GetDWord(ServerKey::height, 0));
        custom->SetDWord(ItemKey::dwPicWidth, server->GetDWord(ServerKey::width, 0));
      }
      if (code == 0) {
        if (custom) custom->SetDWord(ItemKey::dwSrcType, 0);
        entry->SetBool(ItemKey::bAtServer, true);
      }
      MarkChanged(item);
    }
    if (code == 0) {
      Profile().ReportFastUploadHit();
      CountPicUploads(m_net, context, 1, 0);
      continue;
    }
    if (!entry) {
      // The picture left the item meanwhile: there is nothing to upload it from.
      TellFailure(context, info, kOpErrItemChanged);
      CountPicUploads(m_net, context, 0, 1);
      continue;
    }
    CKWComPtr<IKWData> uploadData = NewUploadData(picId, entry, info);
    const bool begun = uploadData && (UploadLocal(context->dwLocalId, picId, entry, context, uploadData) ||
                                      Retry(context, uploadData));
    if (!begun) {
      ReportNotStarted(Profile(), uploadData);
      TellFailure(context, info, uploadData ? uploadData->GetDWord(kErrCode, kPicUploadNotSent) : kPicUploadNotSent);
      CountPicUploads(m_net, context, 0, 1);
    }
  }
  // Pictures the reply said nothing of are refused, or the job would wait for them for good.
  if (context && answered < batchSize) {
    TellFailure(context, info, kPicUploadRefused);
    CountPicUploads(m_net, context, 0, batchSize - answered);
  }
  ReleaseIdleJob(m_net, context, info);
}

void CKWPicUploads::OnUploadReply(CKWHttpDownload* request, IKWData* customData) {
  PendingRequest* context = m_net.TakePendingRequest(request);
  if (!context) return;
  const JobInfo info = JobInfo::Of(customData);
  CKWComPtr<IKWData> item = StoredItem(m_net, context->dwLocalId);
  if (!item) {
    TellFailure(context, info, kOpErrItemChanged);
    CountPicUploads(m_net, context, 1, 0);
    ReleaseIdleJob(m_net, context, info);
    return;
  }

  const DWORD code = UploadReturnCode(request);
  if (code == 0) {
    Profile().ReportResult(CollectCommand::PicUpload, kReportOk);
    CKWComPtr<IKWData> sentPic = SubTree(customData, kPicInfo);
    const CKWStringW sentPath = sentPic ? sentPic->GetString(ItemKey::PicRealPath) : CKWStringW();
    CKWComPtr<IKWData> entry = ItemPicByRealPath(item, sentPath);
    if (entry) {
      entry->SetBool(ItemKey::bAtServer, true);
      CKWComPtr<IKWData> custom;
      if (SUCCEEDED(entry->GetOrCreateData(ItemKey::CustomeData, &custom)) && custom)
        custom->SetDWord(ItemKey::dwSrcType, 0);
      MarkChanged(item);
    }
  }

  if (item->GetTime64(ItemKey::u64LocalTime, 0) != info.baseTime) {
    TellFailure(context, info, kOpErrItemChanged);
    CountPicUploads(m_net, context, 1, 0);
  } else if (code != 0) {
    if (Retry(context, customData)) return;
    TellFailure(context, info, kPicUploadRefused);
    Profile().ReportResult(CollectCommand::PicUpload, kReportServerFailure);
    Profile().ReportOpError(Profile().Command(CollectCommand::PicUpload).opType, kErrTypeServer, code, CKWStringW());
    TROVARY_LOG(kLogDetail, u"图片上传已回包,上传错误：dwErrorCode=%u！", code);
    CountPicUploads(m_net, context, 0, 1);
  } else {
    CountPicUploads(m_net, context, 1, 0);
  }
  ReleaseIdleJob(m_net, context, info);
}

void CKWPicUploads::FailRequest(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode,
                                            PendingRequest*& context) {
  if (!requestData || !context) return;
  CKWComPtr<IKWData> customData = SubTree(requestData, RequestKey::customData);
  const JobInfo info = JobInfo::Of(customData);
  switch (requestData->GetDWord(RequestKey::dwHttpType, 0)) {
    case kHttpTypePicUpload:
      if (Retry(context, customData)) return;
      Profile().ReportResult(CollectCommand::PicUpload,
                             dwErrCode < kServerFailureCodes ? kReportTransferFailure : kReportServerFailure);
      Profile().ReportOpError(Profile().Command(CollectCommand::PicUpload).opType, cErrType, dwErrCode, CKWStringW(),
                              dwStatCode);
      TROVARY_LOG(kLogProgress, u"UpdateUIStatusByNetWorkFailed：上传,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！",
                  dwErrCode, dwStatCode);
      TellFailure(context, info, kPicUploadTransferFailed);
      CountPicUploads(m_net, context, 0, 1);
      ReleaseIdleJob(m_net, context, info);
      break;
    case kHttpTypeCommand: {
      DWORD cmd = 0;
      if (!GetRequestCmd(requestData, &cmd) || cmd != m_net.Profile().Command(CollectCommand::FastUpload).cmd) return;
      if (customData && customData->GetBool(RequestKey::bFileUpload, false)) return;
      CKWComPtr<IKWArray> sent = SubArray(customData, kArray);
      TellFailure(context, info, kPicUploadTransferFailed);
      CountPicUploads(m_net, context, 0, sent ? static_cast<DWORD>(sent->GetCount()) : 0);
      ReleaseIdleJob(m_net, context, info);
      break;
    }
    default:
      break;
  }
}
