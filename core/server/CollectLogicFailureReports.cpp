// The report step of a failed request: one usage report, one operation-error report and one log
// line per command, and the same for a picture download. A picture upload reports in its job's
// step, since only a failure that is not retried is reported.
#include "core/codes/ItemTypes.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/server/CollectLogicBase.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemTrees.h"
#include "core/base/KWCoreLog.h"
#include "core/reports/OpErrorReport.h"

namespace {

// Turns a failed request's data and error codes into statistics and a log line. The request's type
// picks one of two helpers: a command is looked up in constant rows that hold what differs between
// commands, while a picture download builds its description from its own custom data. The error
// code is reduced once to a transfer or server result for the usage report; the error report and
// the log get the codes themselves.
constexpr char kStrCid[] = "strCid";
constexpr char kStrDownUrl[] = "strDownUrl";

using UsageReport = HRESULT (*)(int nResult);

// What one command reports when it failed. No usage report for a null `usage`, no line for a
// null `log`.
struct FailureReport {
  DWORD cmd;
  UsageReport usage;
  DWORD opType;
  // Tells apart rows that share an operation type: the add commands all report kOpAddItem, and
  // only this text says whether it was "text", "link" or another kind.
  const char16_t* desc;
  // Used as a format string with the error code and then the status code, so a non-null text needs
  // exactly two %u in that order.
  const char16_t* log;
};

// The member function is a template argument, so each instance is an ordinary function that fits
// UsageReport and can stand in a constant row. It only takes members with the signature
// HRESULT(int).
template <HRESULT (CKWDataReport::*Op)(int)>
HRESULT Plain(int nResult) {
  return (CKWDataReport::GetInstance()->*Op)(nResult);
}

// Fixes the item type at compile time, because a row's function receives nothing but the result:
// AddItem<ItemType_Text>(n) calls ReportAddItemResult(ItemType_Text, n).
template <DWORD ItemType>
HRESULT AddItem(int nResult) {
  return CKWDataReport::GetInstance()->ReportAddItemResult(ItemType, nResult);
}

// The search stops at the first row with a matching command, so a second row for the same command
// would never be reached. A command without a row, such as AddFile, is reported under kOpNone with
// its number in the text.
const FailureReport kReports[] = {
    {TrovaryCmd::GetCollectionList, &Plain<&CKWDataReport::ReportPullListResult>, kOpPullList, u"",
     u"拉取列表,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::GetCollectionContent, &Plain<&CKWDataReport::ReportGetContentResult>, kOpContent, u"",
     u"拉取详情,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::DelCollection, &Plain<&CKWDataReport::ReportDeleteResult>, kOpDelete, u"",
     u"删除列表项,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::AddText, &AddItem<ItemType_Text>, kOpAddItem, u"text",
     u"文本类型保存到服务器,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::AddLink, &AddItem<ItemType_Link>, kOpAddItem, u"link",
     u"Link类型保存到服务器,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::AddGallery, &AddItem<ItemType_Pic>, kOpAddItem, u"gallery",
     u"图片类型保存到服务器,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::AddAudio, &AddItem<ItemType_Audio>, kOpAddItem, u"audio",
     u"Audio类型保存到服务器,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::AddLocation, &AddItem<ItemType_Location>, kOpAddItem, u"location",
     u"LOCATION类型保存到服务器,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::AddRichMedia, &AddItem<ItemType_RichText>, kOpAddItem, u"richmedia",
     u"RichText类型保存到服务器,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::ModCollection, &Plain<&CKWDataReport::ReportModifyItemResult>, kOpModify, u"",
     u"修改收藏,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::ApplyDownloadFile, &Plain<&CKWDataReport::ReportFileDownloadResult>, kOpFileDownload, u"", nullptr},
    {TrovaryCmd::GetCollectionSummary, &Plain<&CKWDataReport::ReportGetSummaryResult>, kOpSummary, u"",
     u"主动拉取摘要,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::GetCustomGroup, &Plain<&CKWDataReport::ReportGetFoldersResult>, kOpGetFolders, u"",
     u"获取分组列表,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::AddCustomGroup, &Plain<&CKWDataReport::ReportAddFolderResult>, kOpAddFolder, u"",
     u"增加分组,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::ModCustomGroup, &Plain<&CKWDataReport::ReportModifyFolderResult>, kOpModifyFolder, u"",
     u"修改分组,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::DelCustomGroup, &Plain<&CKWDataReport::ReportDeleteFolderResult>, kOpDeleteFolder, u"",
     u"删除分组,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::ModCollectionGroup, &Plain<&CKWDataReport::ReportMoveToFolderResult>, kOpMoveToFolder, u"",
     u"移动收藏到分组,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
    {TrovaryCmd::GetCollectionGroupList, &Plain<&CKWDataReport::ReportGetMovementsResult>, kOpGetMovements, u"",
     u"获取移动信息,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"},
};

// One command serves the pictures of an item and the chat files: the sender's flag tells which.
const FailureReport kPicFastUpload = {TrovaryCmd::FastUploadResource,
                                      &Plain<&CKWDataReport::ReportPicFastUploadResult>, kOpPicFastUpload, u"",
                                      u"图片妙传,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"};
const FailureReport kFileFastUpload = {TrovaryCmd::FastUploadResource,
                                       &Plain<&CKWDataReport::ReportFileFastUploadResult>, kOpFileUpload, u"",
                                       u"文件妙传,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！"};

// Returns a pointer to one of the constants above, so the caller neither frees it nor has to keep
// the custom data alive for it.
const FailureReport* FindReport(DWORD cmd, IKWData* customData) {
  // Fast upload has no row in the table and must be decided before the search. Without custom
  // data, or without the flag, it counts as a picture upload.
  if (cmd == TrovaryCmd::FastUploadResource)
    return customData && customData->GetBool(RequestKey::bFileUpload, false) ? &kFileFastUpload : &kPicFastUpload;
  for (const FailureReport& report : kReports)
    if (report.cmd == cmd) return &report;
  return nullptr;
}

using ItemTrees::SubTree;

void ReportCommandFailure(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode, int nResult) {
  // A packet that cannot be read again is reported as a command of its own, number 0.
  DWORD cmd = 0;
  GetRequestCmd(requestData, &cmd);
  const FailureReport* report = FindReport(cmd, SubTree(requestData, RequestKey::customData));
  // Without a row there is no usage report and no log line, only the error report. A command left
  // at 0 gives the text "UnknownCmd:0".
  if (!report) {
    ReportCollectOpError(kOpNone, cErrType, dwErrCode, CKWStringW::Formatted(u"UnknownCmd:%d", cmd), 0, 0,
                         dwStatCode, 0);
    return;
  }
  if (report->usage) report->usage(nResult);
  ReportCollectOpError(report->opType, cErrType, dwErrCode, CKWStringW(report->desc), 0, 0, dwStatCode, 0);
  // ApplyDownloadFile has a null text, so it ends with its two reports and no line.
  if (report->log) TROVARY_LOG(kLogProgress, report->log, dwErrCode, dwStatCode);
}

void ReportPicDownloadFailure(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode, int nResult) {
  CKWComPtr<IKWData> customData = SubTree(requestData, RequestKey::customData);
  const CKWStringW cid = customData ? customData->GetString(kStrCid) : CKWStringW();
  const CKWStringW url = customData ? customData->GetString(kStrDownUrl) : CKWStringW();
  // The description is cid, a colon and the download address. If the custom data is missing, both
  // parts are empty and it is just ":".
  const CKWStringW desc = CKWStringW::Formatted(u"%s:%s", cid.c_str(), url.c_str());
  CKWDataReport::GetInstance()->ReportPicDownloadResult(nResult);
  TROVARY_LOG(kLogProgress, u"下载,服务器回包失败,错误码dwErrorCode=%u, dwStatCode=%u！URL:<%s>", dwErrCode, dwStatCode,
              desc.c_str());
  ReportCollectOpError(kOpPicDownload, cErrType, dwErrCode, desc, 0, 0, dwStatCode, 0);
}

}  // namespace

void CKWCollectLogicBase::ReportRequestFailure(IKWData* requestData, BYTE cErrType, DWORD dwErrCode,
                                               DWORD dwStatCode) {
  if (!requestData) return;
  // The limit itself belongs to the server side: only codes below kServerFailureCodes are transfer
  // failures. OnRequestFailed derives cErrType from the same comparison, so both must change
  // together or the two reports would disagree.
  const int nResult = dwErrCode < kServerFailureCodes ? kReportTransferFailure : kReportServerFailure;
  switch (requestData->GetDWord(RequestKey::dwHttpType, 0)) {
    case kHttpTypeCommand:
      ReportCommandFailure(requestData, cErrType, dwErrCode, dwStatCode, nResult);
      break;
    case kHttpTypePicDownload:
      ReportPicDownloadFailure(requestData, cErrType, dwErrCode, dwStatCode, nResult);
      break;
    // Other request types pass without a report from here.
    default:
      break;
  }
}
