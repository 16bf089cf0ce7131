// Completion of every request and the command replies: the reply file unframed and its head read,
// the reply offered to the logic class, then the core's table by command.
#include "client/basalt/KWFileSystem.h"
#include "client/services/IKWMsgSchemaService.h"
#include "core/codes/OpErrors.h"
#include "core/server/CollectLogicBase.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"

namespace {

// The reply head as a tree (the logic classes get it) and its fields the logic base reads.
bool ParseReplyHead(IKWBuffer* head, CKWComPtr<IKWData>& tree, ServerRspHead* fields) {
  return SUCCEEDED(ParseRspHead(head, fields, &tree)) && tree;
}

}  // namespace

// The reply of one command as the table hands it on.
struct CKWCollectLogicBase::CommandReply {
  DWORD cmd = 0;
  PendingRequest* context = nullptr;
  IKWData* customData = nullptr;
  int32_t retcode = 0;
  IKWBuffer* body = nullptr;
  IKWData* head = nullptr;
  CKWHttpDownload* request = nullptr;
};

struct CKWCollectLogicBase::CommandRoute {
  CollectCommand command;
  // Logged with the retcode after the handler, or null.
  const char16_t* doneLog;
  // Whether the handler takes the context (and frees it).
  bool takesContext;
  void (*run)(CKWCollectLogicBase& self, const CommandReply& r);
};

const CKWCollectLogicBase::CommandRoute* CKWCollectLogicBase::FindCommandRoute(CollectCommand command) {
  using Self = CKWCollectLogicBase;
  using R = const CommandReply&;
  static const CommandRoute kRoutes[] = {
      {CollectCommand::List, nullptr, false,
       [](Self& s, R r) { s.OnListReply(r.body, r.retcode, r.request); }},
      {CollectCommand::Content, u"拉取详情已回包,nRspCode = %u", true,
       [](Self& s, R r) { s.OnContentReply(r.context, r.body); }},
      {CollectCommand::Delete, u"删除项已回包,nRspCode = %u", true,
       [](Self& s, R r) { s.OnDelCollectionReply(r.context, r.retcode, r.body, r.customData); }},
      {CollectCommand::FastUpload, u"秒传已回包,nRspCode = %u", true,
       [](Self& s, R r) { s.OnFastUploadReply(r.context, r.body, r.customData, r.head); }},
      {CollectCommand::Summary, nullptr, false,
       [](Self& s, R r) { s.OnSummaryReply(r.body); }},
      {CollectCommand::CompatibleInfo, nullptr, true,
       [](Self& s, R r) { s.OnCompatibleInfoReply(r.context, r.body); }},
      {CollectCommand::UserInfo, nullptr, true,
       [](Self& s, R r) { s.OnUserInfoReply(r.context, r.body, r.retcode, r.customData); }},
      {CollectCommand::Folders, nullptr, false,
       [](Self& s, R r) { s.OnFoldersReply(r.retcode, r.body); }},
      {CollectCommand::AddFolder, nullptr, false,
       [](Self& s, R r) { s.OnAddFolderReply(r.retcode, r.body, r.customData); }},
      {CollectCommand::ModifyFolder, nullptr, false,
       [](Self& s, R r) { s.OnModifyFolderReply(r.retcode, r.body, r.customData); }},
      {CollectCommand::DelFolder, nullptr, false,
       [](Self& s, R r) { s.OnDelFolderReply(r.retcode, r.body, r.customData); }},
      {CollectCommand::MoveToFolder, nullptr, true,
       [](Self& s, R r) { s.OnMoveToFolderReply(r.context, r.retcode, r.body, r.customData); }},
      {CollectCommand::Movements, nullptr, false,
       [](Self& s, R r) { s.OnMovementsReply(r.retcode, r.body); }},
  };
  for (const CommandRoute& route : kRoutes)
    if (route.command == command) return &route;
  return nullptr;
}

void CKWCollectLogicBase::OnDownloadComplete(CKWHttpDownload* download, DWORD code) {
  if (!DispatchCompletion(download, code)) return;
  // A list page whose reply could not be used must not leave its direction running.
  ReleaseListPull(download);
  DeleteRequest(download);
}

void CKWCollectLogicBase::OnCommandReply(CKWHttpDownload* download, IKWData* customData) {
  CKWStringW path;
  if (!download->GetDownloadedFilePath(path)) {
    DWORD returnCode = 0;
    download->QueryInfo(u"User-ReturnCode", &returnCode);
    OnRequestFailed(download, returnCode);
    TROVARY_LOG(kLogDetail, u"服务器回报错误:原因无法获取回包内容的文件路径!估计包为空,dwErroCode = %u", returnCode);
    return;
  }

  // A reply that cannot be read ends its request as a transfer failure would: the job behind it
  // (an upload, a delete, a picture batch, a caller's callback) must hear of the end.
  CKWComPtr<IKWBuffer> packet = ReadWholeFile(path);
  if (!packet) {
    TROVARY_LOG(kLogDetail, u"CKWCollectLogicBase::OnCommandReply!回包文件无法读取");
    OnRequestFailed(download, kOpErrPacketIncomplete);
    return;
  }

  CKWComPtr<IKWBuffer> headBytes;
  CKWComPtr<IKWBuffer> body;
  CKWComPtr<IKWData> head;
  ServerRspHead fields;
  if (UnpackServerPacket(packet, &headBytes, &body) != kServerPack_Ok ||
      !ParseReplyHead(headBytes, head, &fields)) {
    OnRequestFailed(download, kOpErrPacketIncomplete);
    TROVARY_LOG(kLogDetail, u"无法反串行化包，估计包不完整！");
    Profile().ReportOpError(Profile().OpTypeNoRequest(), kErrTypeServer, kOpErrPacketIncomplete,
                            CKWStringW(u"pbcmd:packet uncomplete"));
    return;
  }

  PendingRequest* context = TakePendingRequest(download);

  if (fields.HasCapacity()) GetCollectDataCenter()->SetCapacity(fields.usedSpace, fields.totalSpace);

  if (OnCollectionCmdReply(fields.cmd, context, customData, fields.retcode, body, head)) return;

  const CollectCommandInfo* info = Profile().FindCommand(fields.cmd);
  const CommandRoute* route = info ? FindCommandRoute(info->command) : nullptr;
  if (!route) {
    FreeContext(context);
    return;
  }
  CommandReply reply;
  reply.cmd = fields.cmd;
  reply.context = context;
  reply.customData = customData;
  reply.retcode = fields.retcode;
  reply.body = body;
  reply.head = head;
  reply.request = download;
  route->run(*this, reply);
  if (!route->takesContext) FreeContext(context);
  if (route->doneLog) TROVARY_LOG(kLogProgress, route->doneLog, static_cast<DWORD>(fields.retcode));
  if (fields.retcode != 0) {
    const bool fileUpload = customData && customData->GetBool(RequestKey::bFileUpload, false);
    const DWORD opType = fileUpload && info->fileOpType ? info->fileOpType : info->opType;
    Profile().ReportOpError(opType, kErrTypeServer, static_cast<DWORD>(fields.retcode), CKWStringW());
  }
}
