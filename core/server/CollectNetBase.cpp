// The senders: framed commands, picture uploads and picture downloads, each one transfer object
// with this object as its sink and the request's custom data tree on it.
#include "core/server/CollectNetBase.h"

#include <cstring>
#include <memory>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWStringTable.h"
#include "client/granite/KWContact.h"
#include "client/services/IKWLoginKeyService.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/OpErrors.h"
#include "core/protocol/ServerPack.h"

namespace {

// Starts one transfer object per send, ties it to its context in the request table and routes its
// completion back by kind. Each sender runs a Start function, which wraps the caller's data in a
// request tree and passes it to StartRequest, and then Keep, which links the running request to
// its context. On completion, DispatchCompletion reads dwHttpType from that same tree to pick the
// virtual reply handler. A new kind therefore needs both a Start function that writes it and a
// case in the switch.
constexpr char16_t kStringModule[] = u"platform";
constexpr char16_t kCmdUrlKey[] = u"URL_Trovary_CMD";
constexpr char16_t kUploadUrlKey[] = u"URL_Trovary_Upload";
// The "vt" field of the cookies.
constexpr DWORD kCookieVt = 1;

// {"dwHttpType", "customData" when given}.
CKWComPtr<IKWData> NewRequestData(DWORD httpType, IKWData* customData) {
  // This outer tree belongs to the transfer; the sender's own data hangs below it as a sub-tree,
  // so its keys cannot collide with dwHttpType or bufPack.
  CKWComPtr<IKWData> data;
  if (FAILED(Util::Data::CreateKWData(&data))) return nullptr;
  data->SetDWord(RequestKey::dwHttpType, httpType);
  if (customData) data->SetData(RequestKey::customData, customData);
  return data;
}

}  // namespace

void CKWCollectNetBase::ReleaseTaskRef() {
  // fetch_sub returns the count before the decrement, so 1 means that this call dropped the last
  // one. The acquire-release order makes writes from other holders visible before the delete.
  // Nothing may touch the object after this line.
  if (m_taskRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

BOOL GetRequestCmd(IKWData* requestData, DWORD* cmd) {
  if (!cmd) return FALSE;
  CKWComPtr<IKWBuffer> packet;
  // Only StartCommand stores bufPack, so the tree of a picture upload or download ends here with
  // FALSE.
  if (!requestData || FAILED(requestData->GetBuffer(RequestKey::bufPack, &packet)) || !packet) return FALSE;
  CKWComPtr<IKWBuffer> head;
  CKWComPtr<IKWBuffer> body;
  ServerRspHead fields;
  // The output is written only after both the unframing and the head parse worked; on FALSE the
  // caller's value is unchanged.
  if (UnpackServerPacket(packet, &head, &body) != kServerPack_Ok || FAILED(ParseRspHead(head, &fields)))
    return FALSE;
  *cmd = fields.cmd;
  return TRUE;
}

int32_t CKWCollectNetBase::PackRequest(DWORD cmd, IKWData* body, IKWBuffer** outPacket) {
  return PackRequest(cmd, body, outPacket, m_profile.AppId());
}

int32_t CKWCollectNetBase::PackRequest(DWORD cmd, IKWData* body, IKWBuffer** outPacket, int32_t appid,
                                       DWORD scope) {
  // The extras may be null, when the profile has no additional head fields for this scope.
  CKWComPtr<IKWData> extras = m_profile.HeadExtras(scope);
  return PackRequestPacket(m_requestSeq, cmd, body, outPacket, appid, extras);
}

CKWHttpDownload* CKWCollectNetBase::StartRequest(bool post, const CKWStringW& url, const CKWStringW* cookie,
                                                 IKWData* requestData, const void* data, size_t size) {
  // NewRequestData answers null when it cannot create the tree, and the Start functions pass that
  // on unchecked, so the test is made here for all of them.
  if (!requestData) return nullptr;
  // A transfer that does not start is gone again when this returns.
  std::unique_ptr<CKWHttpDownload> request(new (std::nothrow) CKWHttpDownload());
  if (!request) return nullptr;
  // The sink, cookies, custom data and limits are all set before the transfer starts below,
  // because the completion relies on them.
  request->SetUIInterface(this);
  if (cookie) {
    // An explicit cookie replaces the client's own cookies, so those are switched off; without one
    // the transfer uses the client's.
    request->AddInfo(u"Cookie", cookie->c_str());
    request->SetWithCookie(FALSE);
  } else {
    request->SetWithCookie(TRUE);
  }
  request->SetCustomData(requestData);
  // A silent server must not hold a request for ever, nor a huge reply reach the disk.
  request->SetStallTimeout(kRequestStallTimeoutMs);
  // Picture uploads are posts too and get the same two limits, although their body is unframed.
  if (post) {
    // A reply is one packet; and the frame (its head holds the login key) goes to no other server.
    request->SetMaxSize(ServerPackHeader::kPacketLimit - 1);
    request->SetSameOriginRedirects(TRUE);
  }
  const BOOL started = post ? request->Upload(url.c_str(), data, size) : request->Download(url.c_str());
  if (!started) return nullptr;
  // The table now owns the transfer. The pointer handed back is only borrowed and ends with
  // DeleteRequest.
  return m_table.AddRunning(std::move(request));
}

void CKWCollectNetBase::OnSendFailed(PendingRequest* context, IKWData* customData, bool endUpload) {
  // The context is only read here for its local id and stays with its owner. Without custom data
  // the base time is reported as 0.
  if (context && endUpload)
    m_profile.UploadFinish(context->dwLocalId,
                           customData ? customData->GetTime64(RequestKey::uBaseLocalTime, 0) : 0);
}

CKWHttpDownload* CKWCollectNetBase::StartCommand(IKWBuffer* packet, PendingRequest* context, IKWData* customData) {
  CKWHttpDownload* request = nullptr;
  // A null packet skips the start and falls into the failure branch below, so the output of a
  // builder that failed can be passed straight in and still ends the item's upload.
  if (packet) {
    const CKWStringW cookie = CKWStringW::Formatted(u"uin=%u;vt=%u;vi=%s", Util::Contact::GetSelfUin(),
                                                    kCookieVt, GetLoginSKey().c_str());
    CKWComPtr<IKWData> requestData = NewRequestData(kHttpTypeCommand, customData);
    // Keeping the packet on the tree lets GetRequestCmd recover the command number once the
    // request has completed.
    if (requestData) requestData->SetBuffer(RequestKey::bufPack, packet);
    request = StartRequest(true, KWLoadString(kCmdUrlKey, kStringModule), &cookie, requestData,
                           packet->GetData(), packet->GetSize());
  }
  // A missing packet, a missing tree and a transfer that did not start all end here, so
  // UploadFinish is called once whichever step failed.
  if (!request) {
    OnSendFailed(context, customData, true);
    TROVARY_LOG(kLogDetail, u"发送请求失败！");
  }
  return request;
}

CKWHttpDownload* CKWCollectNetBase::StartPictureUpload(const CKWStringW& picId, IKWBuffer* picture,
                                                       PendingRequest* context, IKWData* customData) {
  CKWHttpDownload* request = nullptr;
  if (picture) {
    // The body is the bare picture bytes, so the picture id and appid have to travel in the
    // cookie. For uin 10001, picture "A" and appid 5 it reads uin=10001;vt=1;vi=KEY;pid=A;appid=5,
    // with the login key in place of KEY.
    const CKWStringW cookie =
        CKWStringW::Formatted(u"uin=%u;vt=%u;vi=%s;pid=%s;appid=%u", Util::Contact::GetSelfUin(), kCookieVt,
                              GetLoginSKey().c_str(), picId.c_str(), static_cast<DWORD>(m_profile.AppId()));
    CKWComPtr<IKWData> requestData = NewRequestData(kHttpTypePicUpload, customData);
    request = StartRequest(true, KWLoadString(kUploadUrlKey, kStringModule), &cookie, requestData,
                           picture->GetData(), picture->GetSize());
  }
  if (!request) {
    OnSendFailed(context, customData, true);
    TROVARY_LOG(kLogDetail, u"发送本地图片数据!");
  }
  return request;
}

CKWHttpDownload* CKWCollectNetBase::StartDownload(const CKWStringW& url, IKWData* customData) {
  CKWComPtr<IKWData> requestData = NewRequestData(kHttpTypePicDownload, customData);
  // The null cookie selects the client's own cookies, and the GET ignores the data and size
  // arguments.
  CKWHttpDownload* request = StartRequest(false, url, nullptr, requestData, nullptr, 0);
  if (!request) TROVARY_LOG(kLogDetail, u"发送下载数据请求失败！");
  return request;
}

BOOL CKWCollectNetBase::Keep(CKWHttpDownload* request, RequestContext& context) {
  if (!request) return FALSE;
  // The move comes after the null check, so a failed send leaves the caller's context intact for a
  // retry or a report.
  AddPendingRequest(request, std::move(context));
  return TRUE;
}

BOOL CKWCollectNetBase::Keep(CKWHttpDownload* request, PendingRequest* heldContext) {
  if (!request) return FALSE;
  // The table already holds this context, so it is only linked; several requests may refer to the
  // same one.
  m_table.Link(request, heldContext);
  return TRUE;
}

BOOL CKWCollectNetBase::SendCommand(IKWBuffer* packet, RequestContext& context, IKWData* customData,
                                    CKWHttpDownload** outRequest) {
  // context.get() only lends the pointer; ownership moves in Keep, after the start succeeded.
  CKWHttpDownload* request = StartCommand(packet, context.get(), customData);
  // The output is written only for a started request, so callers should set it to null beforehand
  // if they read it after a failure.
  if (request && outRequest) *outRequest = request;
  return Keep(request, context);
}

BOOL CKWCollectNetBase::SendCommand(IKWBuffer* packet, PendingRequest* heldContext, IKWData* customData,
                                    CKWHttpDownload** outRequest) {
  CKWHttpDownload* request = StartCommand(packet, heldContext, customData);
  if (request && outRequest) *outRequest = request;
  return Keep(request, heldContext);
}

BOOL CKWCollectNetBase::SendPictureUpload(const CKWStringW& picId, IKWBuffer* picture, RequestContext& context,
                                          IKWData* customData) {
  // The start runs to its end before Keep is entered, so context.get() is read while the caller
  // still owns the context.
  return Keep(StartPictureUpload(picId, picture, context.get(), customData), context);
}

BOOL CKWCollectNetBase::SendPictureUpload(const CKWStringW& picId, IKWBuffer* picture, PendingRequest* heldContext,
                                          IKWData* customData) {
  return Keep(StartPictureUpload(picId, picture, heldContext, customData), heldContext);
}

BOOL CKWCollectNetBase::SendDownload(const CKWStringW& url, RequestContext& context, IKWData* customData) {
  return Keep(StartDownload(url, customData), context);
}

BOOL CKWCollectNetBase::SendDownload(const CKWStringW& url, PendingRequest* heldContext, IKWData* customData) {
  return Keep(StartDownload(url, customData), heldContext);
}

BOOL CKWCollectNetBase::DispatchCompletion(CKWHttpDownload* request, DWORD code) {
  if (!request) {
    TROVARY_LOG(kLogDetail, u"OnDownloadComplete发现错误：pDownload为NULL！");
    m_profile.ReportOpError(m_profile.OpTypeNoRequest(), kErrTypeNotMade, code, CKWStringW(u"pDownload nil"));
    return FALSE;
  }
  // KWHTTP_RESULT_HTTP_ERROR goes on to the reply handlers as well, so a handler must not take its
  // call as proof of a good HTTP status.
  if (code != KWHTTP_RESULT_OK && code != KWHTTP_RESULT_HTTP_ERROR) {
    TROVARY_LOG(kLogDetail, u"OnDownloadComplete发现错误：dwErrorCode=%u, dwStatCode=%u！", code,
                request->GetStatusCode());
    OnRequestFailed(request, code);
    // TRUE even for a failed transfer: it says that a request object existed and that the caller
    // has to delete it.
    return TRUE;
  }
  CKWComPtr<IKWData> requestData;
  request->GetCustomData(&requestData);
  CKWComPtr<IKWData> customData;
  // 0 matches none of the kinds 1 to 3, so a request without a readable tree reaches no handler
  // but is still left to the caller to delete.
  DWORD httpType = 0;
  if (requestData) {
    httpType = requestData->GetDWord(RequestKey::dwHttpType, 0);
    requestData->GetData(RequestKey::customData, &customData);
  }
  switch (httpType) {
    case kHttpTypeCommand:
      OnCommandReply(request, customData);
      break;
    case kHttpTypePicUpload:
      OnPicUploadReply(request, customData);
      break;
    case kHttpTypePicDownload:
      OnPicDownloadReply(request, customData);
      break;
    default:
      break;
  }
  return TRUE;
}

CKWComPtr<IKWBuffer> ReadWholeFile(const CKWStringW& path) {
  CKWComPtr<IKWFile> file;
  CKWComPtr<IKWBuffer> content;
  if (!FS::CreateFileW(path.c_str(), FS::kFileRead, &file) || !file) return nullptr;
  // A failed read drops whatever the call left in the buffer, and the file is closed on both
  // paths.
  if (FAILED(file->ReadAll(&content))) content = nullptr;
  file->Close();
  return content;
}
