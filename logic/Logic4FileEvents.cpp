// How downloads go: the downloaders' progress and results become the file events, finished files
// and thumbnails are recorded on their items, thumbnails are fetched one at a time, and the
// window's closing and delete events end the downloads they concern.
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "client/basalt/KWHash.h"
#include "client/granite/KWContact.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWNamedEvents.h"
#include "core/base/KWResources.h"
#include "core/reports/OpErrorReport.h"
#include "core/ui/Tips.h"
#include "logic/Logic4File.h"
#include "logic/LogicItemSteps.h"

using namespace LogicSteps;

namespace {

constexpr char16_t kUpperTag[] = u"FILECOLLECTION";
constexpr char16_t kFileTag[] = u"FileCollect";
constexpr char16_t kReportTag[] = u"FileCollection";

// The keys are looked up in different subtrees: the name in the item's srcFileInfo, the fid in its
// FileInfo.
constexpr char kName[] = "name";
constexpr char kFid[] = "fid";

// Report ids of finished item downloads and thumbnails.
constexpr char16_t kItemDone[] = u"0X8004DB3";
constexpr char16_t kItemFailed[] = u"0X8004DB4";
constexpr char16_t kThumbnailDone[] = u"0X8004DB5";
constexpr char16_t kThumbnailFailed[] = u"0X8004DB6";


// The leading ampersand means the item's URL must already carry a query string when this is
// appended.
constexpr char16_t kThumbnailUrlSuffix[] = u"&size=128*128";

void FireReport(const char16_t* id) {
  FireReportEvent(u"OnReport", [&](IKWReportListener* l) { l->OnReport(id); });
  TROVARY_LOG_TAG(kReportTag, kLogDetail, u"OnReport(%s)", id);
}

// Speed and percent default to 0, which is what the completion events send; only running progress
// passes real values.
void FireItemEvent(const char16_t* text, DWORD lid, int state, int result, DWORD speed = 0, DWORD percent = 0) {
  FireTrovaryFileEvent(text,
                       [&](ITrovaryFileEvents* l) { l->OnFileDownLoadEvent(lid, state, result, speed, percent); });
}

// Writes a path into the stored item's Content; the row follows with the next flush.
void SetContentPath(IKWData* item, const char* key, const CKWStringW& path) {
  // A null item is accepted, so callers can hand over the result of StoredItem unchecked. A
  // missing Content is created here, so a caller that must not create one has to test for it
  // first.
  CKWComPtr<IKWData> content;
  if (!item || FAILED(item->GetOrCreateData(ItemKey::Content, &content)) || !content) return;
  content->SetString(key, path);
  // Marks the item itself changed, which is what the flush looks at.
  item->SetData(ItemKey::Content, content);
}

// 32 lower-case hex digits of the MD5 of the text's UTF-16LE bytes.
CKWStringW Md5OfWideText(const CKWStringW& text) {
  // The low byte of each unit goes first, whatever the machine's byte order, so the same text
  // gives the same digest everywhere. For example, "A" becomes the two bytes 41 00.
  std::vector<BYTE> bytes;
  bytes.reserve(text.str().size() * 2);
  for (char16_t unit : text.str()) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  BYTE digest[16] = {};
  // An empty string stands for a failed hash, and GetThumbnailPath tests for it before building a
  // path.
  if (!Md5HashBuffer(digest, bytes.data(), bytes.size())) return CKWStringW();
  CKWStringW hex;
  // Two padded digits per byte keep the length at 32: a byte of 10 becomes "0a", not "a".
  for (BYTE b : digest) hex.AppendFormat(u"%02x", b);
  return hex;
}

}  // namespace

// ---- Item and cookie downloads ----

HRESULT CLogic4File::OnDownloadProgress(DWORD dwLocalId, DWORD dwPercent, DWORD dwSpeed, DWORD dwCookie) {
  TROVARY_LOG_TAG(kUpperTag, kLogDetail,
                  u"OnDownloadProgress  dwLocalID:%d,dwCookieOfLocalID:%d,dwPercent:%d,dwDownloadSpeed:%d", dwLocalId,
                  dwCookie, dwPercent, dwSpeed);
  // A nonzero cookie marks a cookie download. Its progress goes straight to the listeners and is
  // not stored, and the listener takes speed before percent, the reverse of this method's own
  // order.
  if (dwCookie) {
    FireTrovaryFileEvent(
        u"OnAioFileDownLoadProgress(dwLocalID,dwCookieOfLocalID,dwDownloadSpeed,dwPercent)",
        [&](ITrovaryFileEvents* l) { l->OnAioFileDownLoadProgress(dwLocalId, dwCookie, dwSpeed, dwPercent); });
    return S_OK;
  }
  // Progress for an item that is no longer in the map is dropped without an event, and that is not
  // treated as an error.
  auto it = m_itemDownloading.find(dwLocalId);
  if (it == m_itemDownloading.end()) {
    TROVARY_LOG_TAG(kFileTag, kLogProgress, u"OnDownloadProgress,正在下载map表里找不到dwLocalID：%d", dwLocalId);
    return S_OK;
  }
  // The entry is updated before the event goes out, so a listener that asks for the item's state
  // gets the new values.
  it->second.eState = eFileDownLoad_Ing;
  it->second.dwPercent = dwPercent;
  it->second.dwDownloadSpeed = dwSpeed;
  FireItemEvent(u"OnFileDownLoadEvent(dwLocalID,eFileDownLoad_Ing,eResult_Suc,dwDownloadSpeed,dwPercent)", dwLocalId,
                eFileDownLoad_Ing, eResult_Suc, dwSpeed, dwPercent);
  return S_OK;
}

HRESULT CLogic4File::OnDownloadResult(DWORD dwLocalId, DWORD dwResult, DWORD dwErrCode, DWORD, DWORD dwCookie) {
  // Reported ahead of the split below, so item and cookie downloads both count. Success is judged
  // by dwErrCode alone; dwResult is only logged.
  if (dwErrCode) {
    ReportCollectOpError(kOpFileDownload, kErrTypeTransfer, dwErrCode, CKWStringW());
    CKWDataReport::GetInstance()->ReportFileDownloadResult(kReportTransferFailure);
  } else {
    CKWDataReport::GetInstance()->ReportFileDownloadResult(kReportOk);
  }
  TROVARY_LOG_TAG(kUpperTag, kLogDetail, u"OnDownloadComplete  dwLocalID:%d,dwCookieOfLocalID:%d,dwResult:%d,dwErrorCode:%d",
                  dwLocalId, dwCookie, dwResult, dwErrCode);
  // The cookie decides which pair of maps the result belongs to. What either method returns is
  // dropped, and the downloader gets S_OK.
  if (dwCookie)
    EndCookieDownload(dwLocalId, dwErrCode, dwCookie);
  else
    EndItemDownload(dwLocalId, dwErrCode);
  return S_OK;
}

// Ends one item download: frees its slot, records the path if it succeeded, tells the listeners
// and starts the next waiting item. S_OK means the result was handled, not that the download
// succeeded; a failed one returns S_OK too.
HRESULT CLogic4File::EndItemDownload(DWORD dwLocalId, DWORD dwErrCode) {
  auto it = m_itemDownloading.find(dwLocalId);
  if (it == m_itemDownloading.end()) {
    TROVARY_LOG_TAG(kFileTag, kLogDetail, u"下载完成，但正在下载map表里找不到dwLocalID：%d", dwLocalId);
    return E_FAIL;
  }
  // The downloader that is reporting goes with its entry (it touches nothing after the call).
  m_itemDownloading.erase(it);

  // Frees the slot for one waiting item. Its id and parameters are copied out because the erase
  // invalidates the iterator, and the entry leaves the waiting map before BeginItemDownload runs,
  // so the item is not waiting and downloading at once.
  auto beginNext = [this]() {
    if (m_itemWaiting.empty()) return;
    auto next = m_itemWaiting.begin();
    const DWORD nextLid = next->first;
    const CollectFileDownloadParam param = next->second.param;
    m_itemWaiting.erase(next);
    BeginItemDownload(nextLid, param);
  };

  // None of the three lookups is checked on its own; the test of src stands for them all.
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  CKWComPtr<IKWData> content = SubTree(item, ItemKey::Content);
  CKWComPtr<IKWData> src = SubTree(content, ItemKey::srcFileInfo);
  if (!src) {
    // The item went while its file came: nothing to record, but the slot is free again.
    TROVARY_LOG_TAG(kFileTag, kLogDetail, u"CLogic4File::EndItemDownload!item gone[dwLocalID=%d]", dwLocalId);
    beginNext();
    return E_FAIL;
  }
  const CKWStringW name = src->GetString(kName);
  if (dwErrCode == 0) {
    // The download path becomes the local path only on success, and before the events, so
    // listeners already find it on the item.
    SetContentPath(item, ItemKey::strLocalFilePath, content->GetString(ItemKey::strDownloaFilePath));
    TROVARY_LOG_TAG(kFileTag, kLogDetail, u"下载完成，成功dwLocalID：%d", dwLocalId);
    FireItemEvent(u"OnFileDownLoadEvent(dwLocalID,eFileDownLoad_Complete,eResult_Suc,0,0)", dwLocalId,
                  eFileDownLoad_Complete, eResult_Suc);
    if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->ShowFileDownloadStatus(dwLocalId, name);
    FireReport(kItemDone);
  } else {
    TROVARY_LOG_TAG(kFileTag, kLogProgress, u"下载完成，下载失败！dwlocalID:%d,文件名为：%s,dwErr: %d", dwLocalId, name.c_str(),
                    dwErrCode);
    // On failure the item is selected first, and only then do the listeners hear of the failed
    // result.
    FireTrovaryFileEvent(u"OnCallItemSelected(dwLocalID)",
                         [&](ITrovaryFileEvents* l) { l->OnCallItemSelected(dwLocalId); });
    FireItemEvent(u"OnFileDownLoadEvent(dwLocalID,eFileDownLoad_Complete,eResult_Failed,0,0)", dwLocalId,
                  eFileDownLoad_Complete, eResult_Failed);
    FireReport(kItemFailed);
  }
  // Runs after success and failure alike, since one failed download must not hold up the waiting
  // ones. Coming last, it lets listeners see this item end before the next begins.
  beginNext();
  return S_OK;
}

HRESULT CLogic4File::EndCookieDownload(DWORD dwLocalId, DWORD dwErrCode, DWORD dwCookie) {
  // Both values are taken from the entry before it is erased and are used afterwards. A storedLid
  // of 0 means that no stored item belongs to the download.
  CKWStringW destination;
  DWORD storedLid = 0;
  auto it = m_cookieDownloading.find(dwCookie);
  if (it != m_cookieDownloading.end()) {
    destination = it->second.strDestination;
    const CKWStringW cid = it->second.itemData ? it->second.itemData->GetString(ItemKey::uuidId) : CKWStringW();
    // The id is set back to 0 when the lookup fails, so nothing the call may have written is taken
    // for a real item.
    if (!cid.IsEmpty() && FAILED(GetCollectDataCenter()->GetLidByCid(cid, &storedLid))) storedLid = 0;
    TROVARY_LOG_TAG(kFileTag, kLogProgress, u"下载complete删除正在下载列表的cookie bsuc：%d  cookie:%d", dwErrCode == 0 ? 1 : 0,
                    dwCookie);
    m_cookieDownloading.erase(it);
    LogListCounts();
  }
  if (!destination.IsEmpty()) {
    // The path is recorded only if the download succeeded and its item is stored. Otherwise the
    // leftover beside the destination is removed, not the destination itself: for D:\a.txt that is
    // OSRoot:D:\a.txt.zpt, and only if IsSafeDownloadTarget accepts the destination.
    if (dwErrCode == 0 && storedLid) {
      SetContentPath(StoredItem(storedLid), ItemKey::strLocalFilePath, destination);
    } else if (IsSafeDownloadTarget(destination)) {
      const CKWStringW temp = CKWStringW::Formatted(u"%s%s.zpt", u"OSRoot:", destination.c_str());
      if (FS::IsFileExist(temp)) FS::DeleteFileW(temp);
    }
  }
  // Sent even when the cookie was not in the map, so the listeners hear of every cookie result.
  FireTrovaryFileEvent(u"OnAioFileDownLoadComplete(dwLocalID,dwCookieOfLocalID,dwErrorCode)",
                       [&](ITrovaryFileEvents* l) { l->OnAioFileDownLoadComplete(dwLocalId, dwCookie, dwErrCode); });
  if (!m_cookieWaiting.empty()) StartNextCookieDownload();
  LogListCounts();
  return S_OK;
}

// ---- Thumbnails ----

HRESULT CLogic4File::QueueThumbnail(DWORD dwLocalId, const CollectFileDownloadParam& param) {
  // The map holds only thumbnails still waiting; an entry leaves it when its fetch begins. A
  // second request for a waiting item is refused and the first one's parameters stay.
  if (m_thumbnails.count(dwLocalId)) {
    TROVARY_LOG_TAG(kFileTag, kLogProgress, u"dwLocalID：%d 的图片文件缩略图已在等待下载图片列表中", dwLocalId);
    return E_FAIL;
  }
  ItemDownloadEntry& entry = m_thumbnails[dwLocalId];
  entry.dwLocalID = dwLocalId;
  entry.eState = eFileDownLoad_Waite;
  entry.param = param;
  // Does nothing while another thumbnail is being fetched. S_OK therefore means queued, not
  // started.
  StartNextThumbnail();
  return S_OK;
}

HRESULT CLogic4File::StartNextThumbnail() {
  // m_currentThumbnail doubles as the busy flag: while it is set, no other fetch starts.
  if (m_currentThumbnail || m_thumbnails.empty()) return S_OK;
  auto first = m_thumbnails.begin();
  const DWORD lid = first->first;
  m_currentThumbnail = std::make_unique<ItemDownloadEntry>();
  m_currentThumbnail->dwLocalID = lid;
  m_currentThumbnail->eState = first->second.eState;
  m_currentThumbnail->param = first->second.param;
  m_currentThumbnail->param.strUrl += kThumbnailUrlSuffix;
  // The record's size is the whole file's; a thumbnail's own is known only when it arrives.
  m_currentThumbnail->param.u64FileSize = 0;
  m_thumbnails.erase(first);
  const CKWStringW path = GetThumbnailPath(lid);
  // The parameters are a separate copy because a result reported inside Start resets
  // m_currentThumbnail, and a reference into it would then dangle.
  const CollectFileDownloadParam param = [&] {
    CollectFileDownloadParam p = m_currentThumbnail->param;
    p.strFilePath = path;
    return p;
  }();
  if (path.IsEmpty()) {
    TROVARY_LOG_TAG(kFileTag, kLogProgress, u"开始下载缩略图未生成路径，停止下载当前图片： [dwlocalID:%d][url:%s] ", lid,
                    param.strUrl.c_str());
    // This calls back into StartNextThumbnail, but each round has taken one entry off the map, so
    // the recursion ends when the map is empty.
    NextThumbnail();
    return E_FAIL;
  }
  // Must be set before Start, because OnThumbnailResult reads the path from here and may run
  // inside that call.
  m_currentThumbnail->param.strFilePath = path;
  TROVARY_LOG_TAG(kFileTag, kLogProgress, u"开始下载缩略图： [dwlocalID:%d][url:%s] ", lid, param.strUrl.c_str());
  // A thumbnail that fails at once reports (and the next one starts) before Start returns.
  m_thumbnailDownloader->Start(lid, param, thumbnailSink_.get(), 0, CCollectFileDownloader::kModePronto);
  return S_OK;
}

void CLogic4File::NextThumbnail() {
  // The reset has to come first, since StartNextThumbnail returns at once while a current
  // thumbnail is set.
  m_currentThumbnail.reset();
  StartNextThumbnail();
}

HRESULT CLogic4File::OnThumbnailResult(DWORD dwLocalId, DWORD, DWORD dwErrCode, DWORD, DWORD dwCookie) {
  if (dwCookie) return S_OK;
  // The report follows the error code alone, so a thumbnail that arrived counts as done even if
  // its item has gone since.
  FireReport(dwErrCode == 0 ? kThumbnailDone : kThumbnailFailed);
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  // Content is tested here because SetContentPath would create a missing one. A rejected result
  // still moves on to the next thumbnail, or the queue would stop.
  if (!item || !m_currentThumbnail || m_currentThumbnail->dwLocalID != dwLocalId || dwErrCode != 0 ||
      !SubTree(item, ItemKey::Content)) {
    NextThumbnail();
    return E_FAIL;
  }
  // Copied because NextThumbnail destroys the entry that holds it.
  const CKWStringW path = m_currentThumbnail->param.strFilePath;
  SetContentPath(item, ItemKey::strPicFileThumbnailPath, path);
  FireTrovaryFileEvent(u"OnFileThumbnailsDownload(dwLocalID,bsPicFileThumbnailPath)",
                       [&](ITrovaryFileEvents* l) { l->OnFileThumbnailsDownload(dwLocalId, path.c_str()); });
  NextThumbnail();
  return S_OK;
}

CKWStringW CLogic4File::GetThumbnailPath(DWORD dwLocalId) {
  // The folder is made on first need. If that fails the member stays empty, so the next thumbnail
  // tries again.
  if (m_thumbnailFolder.IsEmpty()) CreateThumbnailFolder();
  if (m_thumbnailFolder.IsEmpty()) return CKWStringW();
  CKWComPtr<IKWData> fileInfo = SubTree(SubTree(StoredItem(dwLocalId), ItemKey::Content), ItemKey::FileInfo);
  if (!fileInfo) return CKWStringW();
  // The name is a digest of the server's file id, so no id can lead out of the folder.
  const CKWStringW digest = Md5OfWideText(fileInfo->GetString(kFid));
  if (digest.IsEmpty()) return CKWStringW();
  return m_thumbnailFolder + u"\\" + digest;
}

HRESULT CLogic4File::CreateThumbnailFolder() {
  const CKWStringW users = Util::Sys::GetGlobalDataUsersDir();
  const CKWStringW folder =
      CKWStringW::Formatted(u"%s%u\\image\\PicFileThumbnails", users.c_str(), Util::Contact::GetSelfUin());
  // The prefix is only for the file system calls; the member keeps the plain path, which is what
  // thumbnail paths are built from.
  const CKWStringW onDisk = CKWStringW::Formatted(u"%s%s", u"OSRoot:", folder.c_str());
  // Without the users folder the path would be relative, which names no folder of ours.
  if (users.IsEmpty() || (!FS::IsDirectoryExist(onDisk) && !FS::CreateDirectoryW(onDisk))) {
    TROVARY_LOG_TAG(kFileTag, kLogDetail, u"添加缩略图目录(%s)失败!", folder.c_str());
    return E_FAIL;
  }
  m_thumbnailFolder = folder;
  return S_OK;
}

// ---- The window's events ----

HRESULT CLogic4File::OnItemDel(DWORD dwLocalId) {
  CancelDownload(dwLocalId);
  return S_OK;
}

HRESULT CLogic4File::OnBeNeedCancelFileDownLoad(BOOL* pbNeed) {
  // Taken before the cancel, so the answer tells what was running on entry. Waiting items and
  // cookie downloads do not count.
  const BOOL need = m_itemDownloading.empty() ? FALSE : TRUE;
  if (pbNeed) *pbNeed = need;
  if (need) CancelAllItemDownloads();
  return S_OK;
}

HRESULT CLogic4File::OnMainWndClosed(BOOL bFileItemShow, BOOL* pbClosed) {
  // Only running item downloads hold the window open; with none, it may close without a question.
  if (m_itemDownloading.empty()) {
    if (pbClosed) *pbClosed = TRUE;
    return S_OK;
  }
  if (pbClosed) *pbClosed = FALSE;
  // With downloads running and bFileItemShow false, nobody is asked and the answer stays FALSE.
  if (!bFileItemShow) return S_OK;
  // One running item stands for all: it is selected and named in the question, but a yes cancels
  // every item download.
  const DWORD lid = m_itemDownloading.begin()->first;
  FireTrovaryFileEvent(u"OnCallItemSelected(dwLocalId)", [&](ITrovaryFileEvents* l) { l->OnCallItemSelected(lid); });
  // Starts as FALSE, so the window stays open and the downloads go on unless a listener sets it.
  BOOL closed = FALSE;
  FireTrovaryFileEvent(u"OnCheckMsgBoxMainWndClosed(dwLocalId,bClose)",
                       [&](ITrovaryFileEvents* l) { l->OnCheckMsgBoxMainWndClosed(lid, &closed); });
  if (pbClosed) *pbClosed = closed;
  if (closed) CancelAllItemDownloads();
  return S_OK;
}

HRESULT CLogic4File::OnShowResultTip(BOOL bSuccess, const char16_t* text, int x, int y) {
  const CKWStringW icon =
      GetResPathPrefix() + (bSuccess ? u"Misc\\Trovary\\suc_icon.png" : u"Misc\\Trovary\\fail_icon.png");
  // A null text is shown as an empty one.
  Tips::ShowResultTip(x, y, icon.c_str(), text ? text : u"");
  return S_OK;
}
