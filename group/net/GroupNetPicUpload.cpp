// The upload of a group item's pictures: fast uploads in batches of 10 for the pictures the
// server never saw, direct uploads of the bytes for those it named but holds no bytes of. One job
// per call; every picture is counted done or failed, so every job calls back once and ends.
#include "client/basalt/KWFileSystem.h"
#include "core/base/KWCoreLog.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/codes/ServerRetcodes.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/reports/DataReport.h"
#include "core/reports/OpErrorReport.h"
#include "group/net/GroupCollectionNet.h"
#include "group/store/GroupDataCenter.h"
#include "group/stored/GroupItemData.h"

namespace {

using namespace PicJob;

using ItemTrees::EntryAt;
using ItemTrees::NewArray;
using ItemTrees::NewTree;
using ItemTrees::SubArray;
using ItemTrees::SubTree;

CKWDataReport* Reporter() { return CKWDataReport::GetGroupInstance(); }

// {bHasDraft, uBaseLocalTime} of the job, which every request's data carries.
void CopyJobInfo(IKWData* from, IKWData* to) {
  to->SetBool(kHasDraft, from && from->GetBool(kHasDraft, false));
  // Without a source the flag is false and the time 0, so both keys are present in any case.
  to->SetTime64(RequestKey::uBaseLocalTime, from ? from->GetTime64(RequestKey::uBaseLocalTime, 0) : 0);
}

// The data a failure callback receives: which item, the job's info and the reason. It can be null
// when no tree could be made, so a receiver has to allow for that.
CKWComPtr<IKWData> FailureData(DWORD lid, IKWData* custom, DWORD errCode) {
  CKWComPtr<IKWData> data = NewTree();
  if (!data) return nullptr;
  data->SetDWord(ItemKey::dwId, lid);
  CopyJobInfo(custom, data);
  data->SetDWord(kErrCode, errCode);
  return data;
}

// Holds what is needed to send this picture again after a bad reply: its id, its info with the
// local path, and a retry count that starts at 0. The job's base time goes along, so the reply can
// tell whether the item was edited meanwhile.
CKWComPtr<IKWData> DirectUploadData(const CKWStringW& picId, IKWData* picInfo, IKWData* jobInfo) {
  CKWComPtr<IKWData> custom = NewTree();
  if (!custom) return nullptr;
  custom->SetDWord(kRetryCount, 0);
  custom->SetString(kPicId, picId.c_str());
  custom->SetData(kPicInfo, picInfo);
  CopyJobInfo(jobInfo, custom);
  return custom;
}

// The item as the job began with it: still stored and not edited since.
CKWComPtr<IKWData> UnchangedItem(DWORD lid, IKWData* custom) {
  CKWComPtr<IKWData> item;
  if (FAILED(GetGroupDataCenter()->GetItemData(lid, &item)) || !item) return nullptr;
  // The item's local time serves as its version. If the job began at 100 and an edit moved it to
  // 120, the times differ and the item counts as changed.
  if (item->GetTime64(ItemKey::u64LocalTime, 0) != custom->GetTime64(RequestKey::uBaseLocalTime, 0)) return nullptr;
  return item;
}

}  // namespace

// Reports a failure at most once per job. The callback is taken out of the job before it is
// invoked, so later failures and the success call in CountJob find none. The job itself is neither
// counted nor freed here; the caller still has to account for the pictures or files concerned.
void CGroupCollectionNet::FailJob(PendingRequest* job, int kind, IKWData* data) {
  if (!job || !job->pCallback) return;
  CKWComPtr<IKWLogicCallback> callback = job->pCallback;
  job->pCallback = nullptr;
  callback->Invoke(kCallbackFailed, kind, data);
}

// Adds finished transfers to the job and ends it once all are accounted for. The job may be gone
// afterwards, so a caller must not use it again without testing the pointer. Every transfer has to
// be counted exactly once: one too few keeps the job forever, one too many frees it while a
// request still refers to it.
void CGroupCollectionNet::CountJob(PendingRequest*& job, DWORD succeeded, DWORD failed, int kind) {
  if (!job) return;
  TransferCounters& counters = GetTransferCounters(job);
  counters.dwSucceeded += succeeded;
  counters.dwFailed += failed;
  // After a failure the callback is already cleared, so success is reported only for a job in
  // which nothing called FailJob.
  if (counters.IsAllDone() && job->pCallback) {
    CKWComPtr<IKWLogicCallback> callback = job->pCallback;
    job->pCallback = nullptr;
    CKWComPtr<IKWData> item;
    // Read again from the store, so the callback gets the item as it is now, with what the replies
    // have written to it.
    GetGroupDataCenter()->GetItemData(job->dwLocalId, &item);
    callback->Invoke(0, kind, item);
  }
  // Failed transfers count towards the end too: with a total of 12, 10 done and 2 failed free the
  // job. This stands outside the block above, because a failed job has no callback left but must
  // still be freed.
  if (counters.dwSucceeded + counters.dwFailed >= counters.dwTotal) FreeContext(job);
}

// The batch goes along as custom data, because the reply lists its results by position in this
// same array. FALSE means that no request is under way and the caller has to count the batch's
// pictures as failed.
BOOL CGroupCollectionNet::SendFastUploadBatch(PendingRequest* job, DWORD groupCode, IKWArray* batch,
                                              IKWData* jobInfo) {
  CKWComPtr<IKWBuffer> packet;
  CKWComPtr<IKWData> custom = NewTree();
  if (!custom || FAILED(BuildFastUploadRequest(groupCode, batch, &packet))) return FALSE;
  custom->SetArray(kArray, batch);
  custom->SetBool(RequestKey::bFileUpload, false);
  CopyJobInfo(jobInfo, custom);
  return SendCommand(packet, job, custom);
}

// Sends the fresh pictures in batches first, then the bytes of the unconfirmed ones one by one,
// all under one job. S_OK means only that the requests are out; the callback tells how they ended.
// The first picture or batch that cannot be sent stops the sending, while replies to requests
// already made still come in and are counted.
HRESULT CGroupCollectionNet::UploadItemPictures(DWORD lid, IKWLogicCallback* callback) {
  CKWComPtr<IKWData> item;
  if (FAILED(GetGroupDataCenter()->GetItemData(lid, &item)) || !item) {
    CKWComPtr<IKWData> data = NewTree();
    if (data) data->SetDWord(kErrCode, kOpErrItemChanged);
    if (callback) callback->Invoke(kCallbackFailed, kCallbackUploaded, data);
    return E_FAIL;
  }
  const DWORD groupCode = item->GetDWord(ItemKey::dwGroupId, 0);
  const KWPicsToUpload toSend = GetPicsToUpload(item);
  const CKWComPtr<IKWArray>& fresh = toSend.fresh;
  const CKWComPtr<IKWArray>& unconfirmed = toSend.unconfirmed;
  const DWORD nA = toSend.freshCount;
  const DWORD nB = toSend.unconfirmedCount;
  CKWComPtr<IKWData> jobInfo = NewTree();
  if (!jobInfo) return E_FAIL;
  jobInfo->SetBool(kHasDraft, SubTree(item, ItemKey::Drafts) != nullptr);
  // Remembers the item's version at the start; the reply handlers compare it with the stored item
  // before they accept a result.
  jobInfo->SetTime64(RequestKey::uBaseLocalTime, item->GetTime64(ItemKey::u64LocalTime, 0));

  PendingRequest* job = HoldContext(NewRequestContext(lid, callback));
  if (!job) return E_FAIL;
  if (nA + nB == 0) {
    TROVARY_LOG(kLogProgress, u"没有上传的图片，直接成功!");
    // Cleared because the callback is invoked directly on the next line, which leaves the job
    // nothing to report when it is freed.
    job->pCallback = nullptr;
    if (callback) callback->Invoke(0, kCallbackUploaded, item);
    FreeContext(job);
    return S_OK;
  }
  // Both kinds go into one total. A fresh picture whose bytes the server then asks for is still
  // one picture and is counted once.
  GetTransferCounters(job) = TransferCounters{nA + nB, 0, 0};

  // Pictures not handed to a request when the job stops early count failed, so the job ends.
  DWORD handedOut = 0;
  // With batches of 10, 23 fresh pictures go out as 10, 10 and 3.
  for (DWORD start = 0; start < nA; start += kFastUploadBatch) {
    CKWComPtr<IKWArray> batch = NewArray();
    for (DWORD i = start; batch && i < nA && i < start + kFastUploadBatch; ++i) batch->AddData(EntryAt(fresh, i));
    if (!batch || !SendFastUploadBatch(job, groupCode, batch, jobInfo)) {
      TROVARY_LOG(kLogProgress, u"妙传本地图片发送请求失败");
      FailJob(job, kCallbackUploaded, FailureData(lid, jobInfo, kPicUploadNotSent));
      Profile().ReportResult(CollectCommand::FastUpload, kReportNotSent);
      ReportGroupOpError(kOpGroupPicFastUpload, kErrTypeNotMade, kOpErrNotSent, CKWStringW());
      // Counts all that no request covers. With 23 fresh and 2 unconfirmed pictures and a failure
      // at the second batch, 15 count as failed here and the first batch's 10 are counted through
      // their replies, which ends the job at 25. If the very first batch fails, the job ends on
      // this line.
      CountJob(job, 0, nA + nB - handedOut, kCallbackUploaded);
      return E_FAIL;
    }
    handedOut += static_cast<DWORD>(batch->GetCount());
  }
  for (DWORD i = 0; i < nB; ++i) {
    CKWComPtr<IKWData> entry = EntryAt(unconfirmed, i);
    const CKWStringW picId = entry ? entry->GetString(ItemKey::strPicGuid) : CKWStringW();
    CKWComPtr<IKWData> custom = DirectUploadData(picId, entry, jobInfo);
    // One direct attempt, then the retries. Whichever fails last leaves its reason in the custom
    // data, and that reason is what gets reported.
    if (!custom || (!UploadLocalPicture(lid, picId, entry, job, custom) && !RetryPictureUpload(job, custom))) {
      const DWORD errCode = custom ? custom->GetDWord(kErrCode, kPicUploadNotSent) : kPicUploadNotSent;
      Reporter()->ReportGroupPicUploadResult(kReportNotSent);
      ReportGroupOpError(kOpGroupPicUpload, kErrTypeNotMade, errCode, CKWStringW());
      FailJob(job, kCallbackUploaded, FailureData(lid, jobInfo, errCode));
      // The current picture is not in handedOut yet, so it is included. With 10 fresh and 4
      // unconfirmed pictures, a failure at the second unconfirmed one leaves handedOut at 11 and
      // counts 3 as failed.
      CountJob(job, 0, nA + nB - handedOut, kCallbackUploaded);
      return E_FAIL;
    }
    ++handedOut;
  }
  return S_OK;
}

// TRUE means a request is under way and its reply will count the picture. On FALSE nothing is
// counted, and the reason is left under kErrCode in the custom data for the caller to report.
BOOL CGroupCollectionNet::UploadLocalPicture(DWORD lid, const CKWStringW& picId, IKWData* picInfo,
                                             PendingRequest* job, IKWData* custom) {
  const CKWStringW path = picInfo ? picInfo->GetString(ItemKey::PicRealPath) : CKWStringW();
  CKWComPtr<IKWData> item;
  if (FAILED(GetGroupDataCenter()->GetItemData(lid, &item)) || !item) {
    custom->SetDWord(kErrCode, kOpErrItemChanged);
    return FALSE;
  }
  if (path.IsEmpty() || !FS::IsFileExist(path.c_str())) {
    custom->SetDWord(kErrCode, kOpErrPictureMissing);
    TROVARY_LOG(kLogProgress, u"本地图片上传失败!图片不存在[localID:%d][%s][%s]", static_cast<int>(lid), picId.c_str(),
                item->GetString(ItemKey::uuidId).c_str());
    return FALSE;
  }
  CKWComPtr<IKWBuffer> bytes = ReadWholeFile(path);
  // An empty file is handled like one that could not be read: there is nothing to send.
  if (bytes && bytes->GetSize() > 0 && SendPictureUpload(picId, bytes, job, custom)) return TRUE;
  custom->SetDWord(kErrCode, kPicUploadNotSent);
  return FALSE;
}

// Tries again at once, without a pause, until a request goes out or the limit is reached. The
// count lives in the custom data that travels with the request, so failed sends and bad replies
// draw on the same limit. After TRUE the caller must not count the picture, since another reply
// will do so.
BOOL CGroupCollectionNet::RetryPictureUpload(PendingRequest* job, IKWData* custom) {
  if (!job || !custom) return FALSE;
  CKWComPtr<IKWData> picInfo = SubTree(custom, kPicInfo);
  const CKWStringW picId = custom->GetString(kPicId);
  for (DWORD count = custom->GetDWord(kRetryCount, 0); count < kMaxRetries;) {
    // Stored before the attempt, so that the request carries the new count and its reply goes on
    // from there.
    custom->SetDWord(kRetryCount, ++count);
    TROVARY_LOG(kLogProgress, u"图片：%s，重试上传第%d次。", picId.c_str(), static_cast<int>(count));
    if (UploadLocalPicture(job->dwLocalId, picId, picInfo, job, custom)) return TRUE;
  }
  return FALSE;
}

// Reports and settles a single failed picture. It needs a valid job, and the job may be freed on
// return.
void CGroupCollectionNet::FailPictureUpload(PendingRequest*& job, IKWData* custom, DWORD errType, DWORD code,
                                            DWORD status, int report, DWORD errCode) {
  Reporter()->ReportGroupPicUploadResult(report);
  ReportGroupOpError(kOpGroupPicUpload, errType, code, CKWStringW(), 0, 0, status, 0);
  TROVARY_LOG(kLogProgress, u"UpdateUIStatusByNetWorkFailed：上传,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！",
              code, status);
  FailJob(job, kCallbackUploaded, FailureData(job->dwLocalId, custom, errCode));
  CountJob(job, 0, 1, kCallbackUploaded);
}

void CGroupCollectionNet::FailFastUploadBatch(PendingRequest*& job, IKWData* batchCustom, DWORD errCode) {
  if (!job) return;
  CKWComPtr<IKWArray> batch = SubArray(batchCustom, kArray);
  FailJob(job, kCallbackUploaded, FailureData(job->dwLocalId, batchCustom, errCode));
  // The whole batch fails together, so all its pictures are counted at once; if its array cannot
  // be read, one is counted.
  CountJob(job, 0, batch ? static_cast<DWORD>(batch->GetCount()) : 1, kCallbackUploaded);
}

// Goes through the batch by position and settles each picture: the server has it, it needs the
// bytes, or it fails. Pictures whose bytes are sent from here are not counted yet;
// OnPicUploadReply does that. In a batch of 10 where the server already has 7, those 7 count now
// and the other 3 when their uploads are answered.
void CGroupCollectionNet::OnFastUploadPicsReply(PendingRequest*& job, IKWData* rspBody, IKWData* custom,
                                                IKWData* head) {
  if (!job || !custom) return;
  CKWComPtr<IKWArray> batch = SubArray(custom, kArray);
  const DWORD batchSize = batch ? static_cast<DWORD>(batch->GetCount()) : 0;
  CKWComPtr<IKWData> item = UnchangedItem(job->dwLocalId, custom);
  if (!item) {
    // The batch is over for this job: the item it was for is gone or was edited.
    FailJob(job, kCallbackUploaded, FailureData(job->dwLocalId, custom, kOpErrItemChanged));
    // FailJob has already used up the callback, so counting these as done cannot report success;
    // it only brings the job closer to its end.
    CountJob(job, batchSize, 0, kCallbackUploaded);
    return;
  }
  // A missing head reads as -1 and so takes the failure path.
  const int32_t retcode = head ? head->GetInt("retcode", -1) : -1;
  CKWComPtr<IKWArray> results = SubArray(rspBody, "pic_result_list");
  if (retcode != 0 || !results) {
    // A full storage keeps its own error code, so that the callback's receiver can tell it from
    // other refusals.
    FailFastUploadBatch(job, custom, retcode == kRetStorageFull ? kOpErrStorageFull : kPicUploadRefused);
    return;
  }
  CKWComPtr<IKWArray> pics = SubArray(SubTree(item, ItemKey::Content), ItemKey::PicInfos);
  // The job is tested in each round, because CountJob may have freed it in the round before.
  for (DWORD i = 0; job && i < batchSize; ++i) {
    CKWComPtr<IKWData> answer = EntryAt(results, i);
    CKWComPtr<IKWData> sent = EntryAt(batch, i);
    if (!answer || !sent) {
      // An entry the server did not answer cannot finish: it counts failed.
      FailJob(job, kCallbackUploaded, FailureData(job->dwLocalId, custom, kPicUploadRefused));
      CountJob(job, 0, 1, kCallbackUploaded);
      continue;
    }
    const DWORD result = answer->GetDWord("result", 0);
    CKWComPtr<IKWData> info = SubTree(answer, "pic_info");
    const CKWStringW sentPath = sent->GetString(ItemKey::PicRealPath);
    CKWComPtr<IKWData> pic;
    // The local path links the sent entry to the item's picture, since the server's picture id is
    // only written below. The first match is taken.
    for (size_t k = 0; pics && k < pics->GetCount() && !pic; ++k) {
      CKWComPtr<IKWData> candidate = EntryAt(pics, k);
      if (candidate && candidate->GetString(ItemKey::PicRealPath) == sentPath) pic = candidate;
    }
    const CKWStringW picId = info ? info->GetString("pic_id") : CKWStringW();
    if (pic && info) {
      // The id and the details are written even if the server still wants the bytes; only result 0
      // also marks the picture as being at the server.
      pic->SetString(ItemKey::strPicGuid, picId.c_str());
      CKWComPtr<IKWData> customeData;
      if (SUCCEEDED(pic->GetOrCreateData(ItemKey::CustomeData, &customeData)) && customeData) {
        customeData->SetString("strUrl", info->GetString("uri").c_str());
        customeData->SetDWord(ItemKey::dwPicSize, info->GetDWord("size", 0));
        customeData->SetDWord(ItemKey::dwPicHeight, info->GetDWord("height", 0));
        customeData->SetDWord(ItemKey::dwPicWidth, info->GetDWord("width", 0));
        if (result == 0) customeData->SetDWord(ItemKey::dwSrcType, 0);
      }
      if (result == 0) pic->SetBool(ItemKey::bAtServer, true);
    }
    if (result == 0) {
      CountJob(job, 1, 0, kCallbackUploaded);
      continue;
    }
    // The server wants the bytes; a picture no longer among the item's has none to give.
    CKWComPtr<IKWData> direct = DirectUploadData(picId, pic, custom);
    if (pic && direct &&
        (UploadLocalPicture(job->dwLocalId, picId, pic, job, direct) || RetryPictureUpload(job, direct)))
      continue;
    // Reached when the picture is no longer in the item, the data could not be made, or all
    // attempts to send failed. No reply will come for it, so it has to be counted here.
    const DWORD errCode = direct ? direct->GetDWord(kErrCode, kPicUploadNotSent) : kPicUploadNotSent;
    Reporter()->ReportGroupPicUploadResult(kReportNotSent);
    ReportGroupOpError(kOpGroupPicUpload, kErrTypeNotMade, errCode, CKWStringW());
    FailJob(job, kCallbackUploaded, FailureData(job->dwLocalId, custom, errCode));
    CountJob(job, 0, 1, kCallbackUploaded);
  }
}

// Settles one direct upload. The checks run in a fixed order: the item must still exist, a
// successful upload is then marked on its picture, and only after that does an edit of the item
// fail the job.
void CGroupCollectionNet::OnPicUploadReply(CKWHttpDownload* request, IKWData* custom) {
  PendingRequest* job = TakePendingRequest(request);
  if (!job || !custom) return;
  CKWComPtr<IKWData> stored;
  if (FAILED(GetGroupDataCenter()->GetItemData(job->dwLocalId, &stored)) || !stored) {
    FailJob(job, kCallbackUploaded, FailureData(job->dwLocalId, custom, kOpErrItemChanged));
    // Adds to the total only; the failure was reported on the line before and no success can
    // follow.
    CountJob(job, 1, 0, kCallbackUploaded);
    return;
  }
  DWORD code = 0;
  request->QueryInfo(u"User-ReturnCode", &code);
  if (code == 0) {
    Reporter()->ReportGroupPicUploadResult(kReportOk);
    CKWComPtr<IKWData> pic;
    CKWComPtr<IKWData> picInfo = SubTree(custom, kPicInfo);
    // Done before the test for edits, because the bytes are at the server whatever else changed in
    // the item. The picture is looked up by path, so one that has been taken out of the item is
    // simply not marked.
    if (picInfo && SUCCEEDED(FindGroupItemPicByPath(job->dwLocalId, picInfo->GetString(ItemKey::PicRealPath), &pic)) &&
        pic) {
      pic->SetBool(ItemKey::bAtServer, true);
      CKWComPtr<IKWData> customeData;
      if (SUCCEEDED(pic->GetOrCreateData(ItemKey::CustomeData, &customeData)) && customeData)
        customeData->SetDWord(ItemKey::dwSrcType, 0);
    }
  }
  // The item is still there but was edited after the job began, so the job fails, while a mark set
  // above remains.
  if (!UnchangedItem(job->dwLocalId, custom)) {
    FailJob(job, kCallbackUploaded, FailureData(job->dwLocalId, custom, kOpErrItemChanged));
    CountJob(job, 1, 0, kCallbackUploaded);
    return;
  }
  if (code != 0) {
    // A retry that went out brings its own reply, so nothing is reported or counted for this one.
    if (RetryPictureUpload(job, custom)) return;
    // Only reached with the retries used up. The callback gets the general refusal code, while the
    // server's own code goes to the error report and the log.
    FailJob(job, kCallbackUploaded, FailureData(job->dwLocalId, custom, kPicUploadRefused));
    Reporter()->ReportGroupPicUploadResult(kReportServerFailure);
    ReportGroupOpError(kOpGroupPicUpload, kErrTypeServer, code, CKWStringW());
    TROVARY_LOG(kLogProgress, u"图片上传已回包,上传错误：dwErrorCode=%u！", code);
    CountJob(job, 0, 1, kCallbackUploaded);
    return;
  }
  // If this was the last open picture and nothing failed before, this call reports success and
  // frees the job.
  CountJob(job, 1, 0, kCallbackUploaded);
}
