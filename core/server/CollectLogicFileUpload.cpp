// The fast upload of a chat file: the server takes the file over from the chat's transfer record
// (20010 with a file_info_list), and its answer decides whether the file item can be added.
// Either way the answer stays in the item's Content, so that the file logic can tell after a
// restart whether the item may be added or must show the server's tip.
#include <new>

#include "core/codes/CallbackKinds.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/server/CollectLogicBase.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/reports/OpErrorReport.h"

namespace {

constexpr char16_t kLogTag[] = u"filecollection";

// The chat file keys of the item's Content, as the collect path wrote them.
constexpr char kFromUin[] = "dwFromUin";
// The key really ends with two blanks.
constexpr char kFid[] = "bsFid  ";
constexpr char kSize[] = "size";
constexpr char kFileSrcType[] = "fileSrcType";
constexpr char kBid[] = "bid";

// What a refused or unanswered upload leaves in Content.
constexpr char kRetcode[] = "retcode";
constexpr char kRetmsg[] = "retmsg";
constexpr char kPromptmsg[] = "promptmsg";
constexpr char kResult[] = "result";
constexpr char kNotRetransmission[] = "nNotRetransmission";
constexpr char kFailTips[] = "strFailTips";

// The reply's list and the fields of its entries.
constexpr char kFileResultList[] = "file_result_list";
constexpr char kFileInfo[] = "file_info";
constexpr char kUploadFileInfo[] = "upload_file_info";
constexpr char kReplyNotRetransmission[] = "not_retransmission";
constexpr char kReplyFailTips[] = "fail_tips";
// What an entry without a result counts as.
constexpr DWORD kMissingResult = 2;


// The file_info record of the transfer record kept in Content.
CKWComPtr<IKWData> NewFileRecord(IKWData* content) {
  CKWComPtr<IKWData> record;
  if (FAILED(Util::Data::CreateKWData(&record))) return nullptr;
  record->SetUin64("uid", content->GetDWord(kFromUin, 0));
  record->SetDWord("bid", content->GetDWord(kBid, 0));
  record->SetString("fid", content->GetString(kFid));
  record->SetDWord("src", content->GetDWord(kFileSrcType, 0));
  record->SetString("name", content->GetString(ItemKey::strFileName));
  record->SetTime64("size", content->GetTime64(kSize, 0));
  return record;
}

// {Array: [Content], bFileUpload: 1}: the flag routes the reply to the file job.
CKWComPtr<IKWData> NewFileUploadData(IKWData* content) {
  CKWComPtr<IKWData> data;
  CKWComPtr<IKWArray> array;
  if (FAILED(Util::Data::CreateKWData(&data)) || FAILED(Util::Data::CreateKWArray(&array))) return nullptr;
  array->AddData(content);
  data->SetArray("Array", array);
  data->SetBool(RequestKey::bFileUpload, true);
  return data;
}

void Notify(IKWLogicCallback* callback, int nResult, IKWData* item) {
  if (callback) callback->Invoke(nResult, kCallbackUploaded, item);
}

}  // namespace

HRESULT CKWCollectLogicBase::FastUploadFile(DWORD dwLocalId, IKWLogicCallback* callback) {
  CKWComPtr<IKWLogicCallback> notify(callback);
  CKWComPtr<IKWData> item;
  if (FAILED(GetCollectDataCenter()->GetItemData(dwLocalId, &item)) || !item) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"CKWCollectLogicBase::FastUploadFile!item not stored[dwLocalID=%u]", dwLocalId);
    Notify(notify, -1, nullptr);
    return E_FAIL;
  }
  // Without its transfer record nothing could be asked for, and a silent success would leave
  // the caller waiting for a callback that never comes.
  CKWComPtr<IKWData> content;
  if (FAILED(item->GetData(ItemKey::Content, &content)) || !content) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"CKWCollectLogicBase::FastUploadFile!item without Content[dwLocalID=%u]", dwLocalId);
    Notify(notify, -1, item);
    return E_FAIL;
  }

  RequestContext context(new (std::nothrow) PendingRequest());
  CKWComPtr<IKWData> record = NewFileRecord(content);
  CKWComPtr<IKWBuffer> packet;
  CKWComPtr<IKWData> customData;
  if (context && record) {
    context->dwLocalId = dwLocalId;
    context->pCallback = callback;
    TransferCounters& counters = context->counters;
    counters = TransferCounters{1, 0, 0};
    TROVARY_LOG_TAG(kLogTag, kLogProgress, u"申请秒传文件 UID:%u,BID:%d,FID:%s,SRC:%d,NAME:%s,SIZE:%u",
                    static_cast<DWORD>(record->GetUin64("uid")), record->GetDWord("bid"),
                    record->GetString("fid").c_str(), record->GetDWord("src"), record->GetString("name").c_str(),
                    static_cast<DWORD>(record->GetTime64("size")));
    BuildFileFastUploadRequest(record, &packet);
    // The cached tree changes here; the next flush writes it, the reply rewrites the row at once.
    content->SetData(ItemKey::srcFileInfo, record);
    customData = NewFileUploadData(content);
  }
  if (context && packet && customData && SendCommand(packet, context, customData)) return S_OK;

  // Not sent: the context is still ours and goes now.
  context.reset();
  TROVARY_LOG_TAG(kLogTag, kLogDetail, u"妙传离线文件发送请求失败");
  Notify(notify, -1, item);
  CKWDataReport::GetInstance()->ReportFileFastUploadResult(kReportNotSent);
  ReportCollectOpError(kOpFileUpload, kErrTypeNotMade, kOpErrNotSent, CKWStringW());
  return E_FAIL;
}

void CKWCollectLogicBase::OnFileFastUploadReply(PendingRequest* context, IKWData* rspBody, IKWData*, IKWData* head) {
  CKWComPtr<IKWLogicCallback> notify = context ? context->pCallback : nullptr;
  const DWORD dwLocalId = context ? context->dwLocalId : 0;
  CKWComPtr<IKWData> item;
  CKWComPtr<IKWData> content;
  if (context && SUCCEEDED(GetCollectDataCenter()->GetItemData(dwLocalId, &item)) && item)
    item->GetData(ItemKey::Content, &content);

  // Every way out ends the job: the caller hears of it once and the context goes.
  auto finish = [&](int nResult) {
    Notify(notify, nResult, item);
    EraseTransferCounters(context);
    FreeContext(context);
  };

  if (!rspBody || !item || !content) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"CKWCollectLogicBase::OnFileFastUploadReply!no reply body or item[dwLocalID=%u]",
                    dwLocalId);
    finish(-1);
    return;
  }

  const CKWStringW retmsg = head ? head->GetString(kRetmsg) : CKWStringW();
  const CKWStringW promptmsg = head ? head->GetString(kPromptmsg) : CKWStringW();
  const int32_t retcode = head ? head->GetInt(kRetcode, 0) : 0;

  CKWComPtr<IKWArray> results;
  if (FAILED(rspBody->GetArray(kFileResultList, &results)) || !results) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"反回filelist为空 包头里： retcode:%d retmsg:%s prompmsg:%s ", retcode, retmsg.c_str(),
                    promptmsg.c_str());
    results = nullptr;
  }

  TransferCounters& counters = GetTransferCounters(context);
  for (size_t i = 0; results && i < results->GetCount(); ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(results->GetData(i, &entry)) || !entry) continue;
    const int nResult = static_cast<int>(entry->GetDWord(kResult, kMissingResult));
    CKWComPtr<IKWData> fileInfo;
    entry->GetData(kFileInfo, &fileInfo);
    CKWComPtr<IKWData> uploadFileInfo;
    entry->GetData(kUploadFileInfo, &uploadFileInfo);
    const int32_t notRetransmission = entry->GetInt(kReplyNotRetransmission, 0);
    const CKWStringW failTips = entry->GetString(kReplyFailTips);

    if (nResult == 0) {
      ++counters.dwSucceeded;
      if (!counters.IsAllDone()) continue;
      if (fileInfo) content->SetData(ItemKey::FileInfo, fileInfo);
      GetCollectDataCenter()->SetItemData(dwLocalId, item);
      finish(0);
      return;
    }
    ++counters.dwFailed;
    if (counters.dwSucceeded + counters.dwFailed < counters.dwTotal) continue;
    content->SetInt(kRetcode, retcode);
    content->SetString(kRetmsg, retmsg);
    content->SetString(kPromptmsg, promptmsg);
    content->SetInt(kResult, nResult);
    content->SetInt(kNotRetransmission, notRetransmission);
    content->SetString(kFailTips, failTips);
    GetCollectDataCenter()->SetItemData(dwLocalId, item);
    Notify(notify, nResult, item);
    CKWDataReport::GetInstance()->ReportFileFastUploadResult(kReportServerFailure);
    ReportCollectOpError(kOpFileUpload, kErrTypeServer, static_cast<DWORD>(retcode), CKWStringW());
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"retcode:%d retmsg:%s prompmsg:%s nResult:%d dwNotReTrans:%d faitip:%s", retcode,
                    retmsg.c_str(), promptmsg.c_str(), nResult, notRetransmission, failTips.c_str());
    EraseTransferCounters(context);
    FreeContext(context);
    return;
  }

  // No entry decided (an empty or missing list): the head's reasons are kept for the views.
  content->SetInt(kRetcode, retcode);
  content->SetString(kRetmsg, retmsg);
  content->SetString(kPromptmsg, promptmsg);
  TROVARY_LOG_TAG(kLogTag, kLogDetail, u"retcode:%d retmsg:%s prompmsg:%s ", retcode, retmsg.c_str(), promptmsg.c_str());
  finish(-1);
}
