// The file logic's look at command replies: AddFile decides whether a file item stays, and
// ApplyDownload whether a download may start or which failure its caller hears.
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWNamedEvents.h"
#include "core/reports/OpErrorReport.h"
#include "logic/Logic4File.h"
#include "logic/LogicItemSteps.h"

using namespace LogicSteps;

namespace {

constexpr char kRetcode[] = "retcode";
constexpr char kRetmsg[] = "retmsg";
constexpr char kPromptmsg[] = "promptmsg";
constexpr char kCookieKey[] = "FileDownLoadCookie";


// Both refusal paths of ApplyDownload come here, so one refusal counts twice: as a failed download
// in the data report and as an operation error carrying the server's code. The cast keeps the bits
// of a negative code, so -1 goes out as 4294967295.
void ReportRefusedApply(int32_t retcode) {
  CKWDataReport::GetInstance()->ReportFileDownloadResult(kReportServerFailure);
  ReportCollectOpError(kOpFileDownload, kErrTypeServer, static_cast<DWORD>(retcode), CKWStringW());
}

}  // namespace

// TRUE means the reply was dealt with here and its context freed, so the caller must not use the
// context afterwards. The needed context fields are copied first, and a null context reads as
// zeros, which makes an ApplyDownload reply take the path without a cookie.
BOOL CLogic4File::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode, IKWBuffer* body,
                                       IKWData* head) {
  if (cmd != TrovaryCmd::AddFile && cmd != TrovaryCmd::ApplyDownloadFile) return FALSE;
  const DWORD lid = context ? context->dwLocalId : 0;
  const DWORD bThumbnail = context ? context->dwThumbnail : 0;
  const DWORD cookie = context ? context->dwDownloadCookie : 0;
  // The head's code is only passed on to callbacks, while every branch below decides by retcode.
  // With retcode -5 and no code in the head, the callback data carries -5 as well.
  const int32_t headRetcode = head ? head->GetInt(kRetcode, retcode) : retcode;
  const CKWStringW retmsg = head ? head->GetString(kRetmsg) : CKWStringW();
  const CKWStringW promptmsg = head ? head->GetString(kPromptmsg) : CKWStringW();

  if (cmd == TrovaryCmd::AddFile) {
    TROVARY_LOG(kLogProgress, u"保存服务器成功--类型文件,dwLocalId =%u,rspcode = %d", lid, retcode);
    if (retcode == 0) {
      OnAddFileReply(lid, body);
    } else {
      if (lid == 0) return FALSE;
      auto it = m_collectCallbacks.find(lid);
      if (it == m_collectCallbacks.end()) {
        TROVARY_LOG_TAG(u"filecollection", kLogProgress, u"找不到dwlocalID%d 对应的kwcallback", lid);
      } else {
        // The callback is held in a local pointer and its entry erased before the call, so it
        // fires once at most and may itself change the map without harm.
        CKWComPtr<IKWCallback> callback = it->second;
        m_collectCallbacks.erase(it);
        CKWComPtr<IKWData> item = StoredItem(lid);
        if (CKWComPtr<IKWData> content = SubTree(item, ItemKey::Content)) {
          content->SetInt(kRetcode, headRetcode);
          content->SetString(kRetmsg, retmsg);
          content->SetString(kPromptmsg, promptmsg);
        }
        if (callback) callback->Invoke(E_FAIL, item);
      }
      // The deletion comes after the callback, which still receives the item, and happens whether
      // or not a callback was waiting.
      if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->DeleteItem(lid, TRUE);
    }
    FreeContext(context);
    return TRUE;
  }

  TROVARY_LOG(kLogProgress, u"申请下载文件回包--类型文件,dwLocalId =%u,dwcookieId =%u,rspcode = %d", lid, cookie, retcode);
  if (cookie == 0) {
    // A refused thumbnail takes this path too, so it raises no refusal report and no failure
    // event.
    if (retcode == 0 || bThumbnail) {
      OnApplyDownloadReply(lid, body, bThumbnail, 0);
    } else {
      ReportRefusedApply(retcode);
      FireTrovaryFileEvent(u"OnCallItemSelected(dwLocalId)",
                           [&](ITrovaryFileEvents* l) { l->OnCallItemSelected(lid); });
      FireTrovaryFileEvent(
          u"OnFileDownLoadEvent(dwLocalId,eFileDownLoad_Complete,eResult_Failed,0,0)",
          [&](ITrovaryFileEvents* l) { l->OnFileDownLoadEvent(lid, eFileDownLoad_Complete, eResult_Failed, 0, 0); });
    }
  } else if (retcode == 0) {
    auto it = m_applyList.find(cookie);
    if (it == m_applyList.end()) {
      LogListCounts();
      TROVARY_LOG(kLogProgress, u"申请下载文件回包--类型文件, dwDownloadCookie = %d居然在map里找不到", cookie);
    } else {
      // The waiting caller hears S_OK with its cookie before the download goes on from the body.
      CKWComPtr<IKWCallback> callback = it->second.callback;
      if (callback) {
        CKWComPtr<IKWData> data = NewTree();
        if (data) data->SetDWord(kCookieKey, cookie);
        callback->Invoke(S_OK, data);
      }
      OnApplyDownloadReply(lid, body, bThumbnail, cookie);
    }
  } else {
    ReportRefusedApply(retcode);
    // If no tree can be made, the failure still goes out, with null data.
    CKWComPtr<IKWData> failure = NewTree();
    if (failure) {
      failure->SetInt(kRetcode, headRetcode);
      failure->SetString(kRetmsg, retmsg);
      failure->SetString(kPromptmsg, promptmsg);
    }
    FailApplyDownload(cookie, failure);
  }
  FreeContext(context);
  return TRUE;
}
