// Downloads of collected files: the apply requests, the reply that turns into download
// parameters, the lists with their limits and order, and query, cancel and stop.
#include <utility>

#include "client/basalt/KWEncode.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWNamedEvents.h"
#include "core/reports/OpErrorReport.h"
#include "core/protocol/ServerPack.h"
#include "logic/Logic4File.h"
#include "logic/LogicItemSteps.h"

using namespace LogicSteps;

namespace {

// These are only log tags, but they differ in case or ending, so a log search for one spelling
// misses lines written under the others.
constexpr char16_t kCollectTag[] = u"filecollection";
constexpr char16_t kUpperTag[] = u"FILECOLLECTION";
constexpr char16_t kFileTag[] = u"FileCollect";
constexpr char16_t kLowerFileTag[] = u"fileCollect";
constexpr char16_t kStopTag[] = u"fileCollection";

constexpr char kApplyReqName[] = "ApplyDownloadFileMsgReq_body";
constexpr char kApplyRspName[] = "ApplyDownloadFileMsgRsp_body";
constexpr char kFileInfo[] = "file_info";
constexpr char kCid[] = "cid";
constexpr char kSnapshot[] = "request_snapshot";
constexpr char kEncodeUrl[] = "encode_url";
constexpr char kHostName[] = "host_name";
constexpr char kServerPort[] = "server_port";
constexpr char kCookieName[] = "cookie_name";
constexpr char kCookieValue[] = "cookie_value";
constexpr char kName[] = "name";
constexpr char kSize[] = "size";
constexpr char kErrType[] = "FileDownLoadErrType";

// The download address's constant query.
constexpr int kCn = 4;
constexpr int kCv = 0;


// Turns a plain path into the form the FS calls here take: "C:\a\b.txt" becomes
// "OSRoot:C:\a\b.txt", and TempOnDisk gives "OSRoot:C:\a\b.txt.zpt" for the partial download.
// IsSafeDownloadTarget and the free space check get the plain path without the prefix.
CKWStringW OnDisk(const CKWStringW& path) { return CKWStringW::Formatted(u"%s%s", u"OSRoot:", path.c_str()); }
CKWStringW TempOnDisk(const CKWStringW& path) { return CKWStringW::Formatted(u"%s%s.zpt", u"OSRoot:", path.c_str()); }
void DeleteIfExists(const CKWStringW& diskPath) {
  if (FS::IsFileExist(diskPath)) FS::DeleteFileW(diskPath);
}
// Only the partial download goes: a file already at the destination is replaced when a new one
// arrived whole, never before. Nothing is deleted outside the folder a destination names.
void DeleteDestination(const CKWStringW& path) {
  if (!IsSafeDownloadTarget(path)) return;
  DeleteIfExists(TempOnDisk(path));
}

// The record cookie is a secret: only its name reaches the log.
CKWStringW CookieForLog(const CKWStringW& cookie) {
  // "name=abc" becomes "name=***". A text without "=" has no part known to be a name, so all of it
  // is dropped and "=***" remains.
  const std::u16string& text = cookie.str();
  const size_t eq = text.find(u'=');
  return CKWStringW(eq == std::u16string::npos ? std::u16string() : text.substr(0, eq)) + u"=***";
}

void FireItemEvent(const char16_t* text, DWORD lid, int state, int result) {
  FireTrovaryFileEvent(text, [&](ITrovaryFileEvents* l) { l->OnFileDownLoadEvent(lid, state, result, 0, 0); });
}
void FireItemSelected(DWORD lid) {
  FireTrovaryFileEvent(u"OnCallItemSelected(dwLocalID)", [&](ITrovaryFileEvents* l) { l->OnCallItemSelected(lid); });
}
// A cancel is told as Free with a success result. Listeners can so tell it from a refused
// download, which BeginItemDownload reports as Complete with a failed result.
void FireCancelled(DWORD lid) {
  FireItemEvent(u"OnFileDownLoadEvent(dwLocalID,eFileDownLoad_Free,eResult_Suc,0,0)", lid, eFileDownLoad_Free,
                eResult_Suc);
}

// The packed ApplyDownload request of a file record.
CKWComPtr<IKWBuffer> ApplyPacket(CKWCollectLogicBase& base, IKWData* fileInfo, const CKWStringW& cid, bool snapshot) {
  // Null stands for any failure, whether a tree could not be made or packing failed, so callers
  // must test the packet before they send it. snapshot is true only for a thumbnail request.
  CKWComPtr<IKWData> request = NewTree();
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWBuffer> packet;
  if (!request || FAILED(request->GetOrCreateData(kApplyReqName, &body)) || !body) return nullptr;
  body->SetData(kFileInfo, fileInfo);
  body->SetString(kCid, cid);
  body->SetBool(kSnapshot, snapshot);
  if (base.PackRequest(TrovaryCmd::ApplyDownloadFile, request, &packet, kTrovaryAppId) != kServerPack_Ok)
    return nullptr;
  return packet;
}

// Moves an entry's fields into `to`, keeping the item data `to` already has.
void MergeCookieEntry(CLogic4File::CookieDownloadEntry& to, CLogic4File::CookieDownloadEntry& from) {
  // `from` keeps its fields, so the caller has to erase it. The downloader is left out because an
  // entry gets one only in the running list. The record is cloned, so the two entries do not share
  // a tree.
  to.dwDownloadCookie = from.dwDownloadCookie;
  to.strDestination = from.strDestination;
  to.callback = from.callback;
  to.param = from.param;
  if (!to.itemData && from.itemData) from.itemData->Clone(&to.itemData);
}

}  // namespace

CKWStringW CLogic4File::BuildPdmDownloadUrl(const CKWStringW& host, DWORD port, const CKWStringW& path,
                                            const CKWStringW& fileName) {
  const CKWStringW name = Util::Encode::EncodeUrl(fileName.c_str(), true, false);
  return CKWStringW::Formatted(u"http://%s:%d/pdm_handler/%s/%s?cn=%d&cv=%d", host.c_str(), port, path.c_str(),
                               name.c_str(), kCn, kCv);
}

// Counts the cookie lists only; item downloads and thumbnails do not show here.
void CLogic4File::LogListCounts() const {
  TROVARY_LOG_TAG(kCollectTag, kLogDetail, u"三个列表个数：APPLY:%d,WAITE:%d,ING:%d", static_cast<int>(m_applyList.size()),
                  static_cast<int>(m_cookieWaiting.size()), static_cast<int>(m_cookieDownloading.size()));
}

DWORD CLogic4File::TakeCookie() {
  // After a wrap a cookie still listed is skipped, so two downloads never share one.
  DWORD cookie = m_nextCookie++;
  // 0 is passed over because a cookie of 0 means an item or thumbnail download elsewhere. After
  // 0xFFFFFFFF has been handed out the counter wraps to 0; the next call skips that and tries 1,
  // then 2 if 1 is still listed.
  while (cookie == 0 || m_applyList.count(cookie) || m_cookieWaiting.count(cookie) || m_cookieDownloading.count(cookie))
    cookie = m_nextCookie++;
  return cookie;
}

void CLogic4File::DropApplyEntry(DWORD dwCookie) {
  auto it = m_applyList.find(dwCookie);
  if (it == m_applyList.end()) return;
  // The callback is copied and the entry erased before the call, so a callback that stops this
  // cookie or starts another download meets a list that is already up to date.
  CKWComPtr<IKWCallback> callback = it->second.callback;
  m_applyList.erase(it);
  if (callback) callback->Invoke(E_FAIL, nullptr);
}

// ---- Applying ----

HRESULT CLogic4File::InitDownLoadFile(DWORD dwLocalId, DWORD bThumbnail) {
  // The item must be in the store: its uuidId and FileInfo make up the request, and the reply
  // looks the item up again by the local id.
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  if (!item) {
    TROVARY_LOG_TAG(kCollectTag, kLogDetail, u"InitDownLoadFile找不到本地数据DATA,localId=%d", dwLocalId);
    return E_FAIL;
  }
  const CKWStringW cid = item->GetString(ItemKey::uuidId);
  CKWComPtr<IKWData> fileInfo = SubTree(SubTree(item, ItemKey::Content), ItemKey::FileInfo);
  if (!fileInfo) {
    TROVARY_LOG_TAG(kUpperTag, kLogProgress, u"fileinfo在content不存在，，是否下载缩略图bthumb：%d bsCid:%s", bThumbnail,
                    cid.c_str());
    return S_OK;
  }
  // The thumbnail wish is needed twice: in the request, where it asks for a snapshot, and in the
  // context, so that the reply can be told from that of a full download.
  CKWComPtr<IKWBuffer> packet = ApplyPacket(*this, fileInfo, cid, bThumbnail != 0);
  RequestContext context = NewRequestContext(dwLocalId, callback_.get());
  context->dwThumbnail = bThumbnail ? 1 : 0;
  if (packet && SendCommand(packet, context, nullptr)) return S_OK;
  context.reset();
  TROVARY_LOG_TAG(kCollectTag, kLogDetail, u"下载SendRequest找不到本地数据DATA,localId=%d", dwLocalId);
  return E_FAIL;
}

HRESULT CLogic4File::DownloadCollectionFile(IKWData* pFileRecord, CKWStringW strDestination, IKWCallback* pCallback,
                                            DWORD* pdwCookie) {
  CKWComPtr<IKWCallback> callback(pCallback);
  if (!pFileRecord) {
    if (callback) callback->Invoke(E_FAIL, nullptr);
    TROVARY_LOG_TAG(kCollectTag, kLogProgress, u"DownloadCollectionFile  pCollectionData为空申请下载失败");
    return E_FAIL;
  }
  // The file is written and deleted there: a destination that could lead elsewhere is refused
  // before anything happens.
  if (!IsSafeDownloadTarget(strDestination)) {
    if (callback) callback->Invoke(E_FAIL, nullptr);
    TROVARY_LOG_TAG(kCollectTag, kLogProgress, u"DownloadCollectionFile!destination refused[%s]", strDestination.c_str());
    return E_FAIL;
  }
  const DWORD cookie = TakeCookie();
  // Handed out before anything is sent, so the caller already knows the cookie if its callback
  // runs during this call.
  if (pdwCookie) *pdwCookie = cookie;

  CookieDownloadEntry entry;
  // The copy lets the caller change or release its record while the download waits. If cloning
  // fails the record stays null, and OnApplyDownloadReply later ends the download as one without
  // data.
  if (FAILED(pFileRecord->Clone(&entry.itemData))) entry.itemData = nullptr;
  entry.dwDownloadCookie = cookie;
  entry.strDestination = strDestination;
  entry.callback = callback;
  // Listed before the request goes out, because the reply, a network failure and DropApplyEntry
  // all look for the cookie here.
  m_applyList[cookie] = std::move(entry);
  const CKWStringW cid = pFileRecord->GetString(ItemKey::uuidId);
  TROVARY_LOG_TAG(kCollectTag, kLogProgress, u"添加申请下载包cookie:%d到下载map中去 Cid为： %s", cookie, cid.c_str());

  CKWComPtr<IKWData> fileInfo = SubTree(SubTree(pFileRecord, ItemKey::Content), ItemKey::FileInfo);
  if (!fileInfo) {
    TROVARY_LOG_TAG(kUpperTag, kLogProgress, u"fileinfo在content不存在cid: %s,下载失败", cid.c_str());
    // No reply will come for it: the entry goes with the answer.
    DropApplyEntry(cookie);
    return E_FAIL;
  }
  CKWComPtr<IKWBuffer> packet = ApplyPacket(*this, fileInfo, cid, false);
  // The local id is 0 because the record comes from the caller and need not be an item of the
  // store; the cookie alone ties the reply to its entry.
  RequestContext context = NewRequestContext(0, callback_.get());
  context->dwDownloadCookie = cookie;
  if (packet && SendCommand(packet, context, nullptr)) return S_OK;
  context.reset();
  TROVARY_LOG_TAG(kCollectTag, kLogDetail, u"下载SendRequest失败cid:%s", cid.c_str());
  DropApplyEntry(cookie);
  return E_FAIL;
}

// A cookie other than 0 selects the cookie road, where the local id plays no part. With cookie 0
// the local id names a stored item, and bThumbnail decides between the thumbnail list and the item
// lists.
HRESULT CLogic4File::OnApplyDownloadReply(DWORD dwLocalId, IKWBuffer* body, DWORD bThumbnail, DWORD dwCookie) {
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWData> apply;
  if (FAILED(UnwrapRspBody(body, &rsp)) || !rsp || FAILED(rsp->GetData(kApplyRspName, &apply)) || !apply) {
    TROVARY_LOG(kLogProgress, u"申请下载文件解包失败,类型文件dwLocalID = %d,原因pRspMsgBody或pApplyRspBody 为空", dwLocalId);
    // A cookie download without its address can never start: its caller hears the end.
    if (dwCookie) {
      CKWComPtr<IKWData> failure = NewTree();
      if (failure) failure->SetDWord(kErrType, kFileDownloadErrLocal);
      FailApplyDownload(dwCookie, failure);
    }
    return E_FAIL;
  }
  CKWComPtr<IKWBuffer> encodeUrl;
  if (FAILED(apply->GetBuffer(kEncodeUrl, &encodeUrl))) encodeUrl = nullptr;
  const CKWStringW host = apply->GetString(kHostName);
  const DWORD port = apply->GetDWord(kServerPort, 0);
  const CKWStringW cookieText =
      CKWStringW::Formatted(u"%s=%s", apply->GetString(kCookieName).c_str(), apply->GetString(kCookieValue).c_str());

  CKWComPtr<IKWData> record;
  // The two kinds keep their record in different places: a cookie download uses the copy in its
  // own entry, an item download reads the store again, as the item may have been deleted while the
  // request was under way.
  if (dwCookie) {
    auto it = m_applyList.find(dwCookie);
    if (it != m_applyList.end()) record = it->second.itemData;
  } else {
    record = StoredItem(dwLocalId);
  }
  if (!record) {
    // A cookie that was stopped before its reply also ends here. Its entry is gone by then, so
    // FailApplyDownload finds nobody to tell and only logs.
    if (dwCookie) {
      CKWComPtr<IKWData> failure = NewTree();
      if (failure) failure->SetDWord(kErrType, kFileDownloadErrLocal);
      FailApplyDownload(dwCookie, failure);
      TROVARY_LOG_TAG(
          kCollectTag, kLogDetail,
          u"下载回包解包过程找不到本地数据DATA，申请下载列表中该值可能已删除或已取消下载,localId=%d，cookie=%d",
          dwLocalId, dwCookie);
    } else {
      TROVARY_LOG_TAG(kCollectTag, kLogDetail, u"下载回包解包过程找不到本地数据DATA,localId=%d，cookie=%d", dwLocalId, dwCookie);
    }
    CKWDataReport::GetInstance()->ReportFileDownloadResult(kReportNotSent);
    ReportCollectOpError(kOpFileDownload, kErrTypeNotMade, kOpErrItemChanged, CKWStringW());
    return E_FAIL;
  }
  CKWComPtr<IKWData> content = SubTree(record, ItemKey::Content);
  CKWComPtr<IKWData> src = SubTree(content, ItemKey::srcFileInfo);
  CKWComPtr<IKWData> fileInfo = SubTree(content, ItemKey::FileInfo);
  // Both trees are needed: the name in the address comes from srcFileInfo, the size from FileInfo.
  if (!src || !fileInfo) {
    // A cookie download could never start: its caller hears so instead of waiting for good.
    if (dwCookie) {
      CKWComPtr<IKWData> failure = NewTree();
      if (failure) failure->SetDWord(kErrType, kFileDownloadErrLocal);
      FailApplyDownload(dwCookie, failure);
    }
    return E_FAIL;
  }
  const CKWStringW name = src->GetString(kName);
  const UINT64 size = fileInfo->GetTime64(kSize, 0);
  const size_t urlBytes = encodeUrl ? encodeUrl->GetSize() : 0;
  TROVARY_LOG_TAG(kFileTag, kLogDetail, u"bufUrl的size：%u", static_cast<DWORD>(urlBytes));

  CollectFileDownloadParam param;
  param.strUrl = BuildPdmDownloadUrl(
      host, port, Util::Encode::Encode16(encodeUrl ? encodeUrl->GetData() : nullptr, urlBytes), name);
  param.strCookie = cookieText;
  param.u64FileSize = size;

  if (dwCookie) {
    auto it = m_applyList.find(dwCookie);
    if (it != m_applyList.end()) {
      it->second.param = param;
      // The destination comes from the caller, not from the reply, and has to be in param before
      // the merge copies it into the waiting entry.
      it->second.param.strFilePath = it->second.strDestination;
      if (m_cookieWaiting.count(dwCookie)) TROVARY_LOG_TAG(kCollectTag, kLogProgress, u"该cookie已存在于等待列表");
      CookieDownloadEntry& waiting = m_cookieWaiting[dwCookie];
      // Must come before the erase, as it reads the apply entry through the iterator. Passing
      // through the waiting list even when a slot is free leaves StartNextCookieDownload as the
      // one place that applies the limit.
      MergeCookieEntry(waiting, it->second);
      m_applyList.erase(it);
      TROVARY_LOG_TAG(kCollectTag, kLogDetail, u"拷贝cookie:%d申请下载列表信息到等待下载列表中去，并从申请列表中删除cookie",
                      dwCookie);
      LogListCounts();
    }
    // Called even if the cookie has left the apply list. It starts the lowest waiting cookie,
    // which need not be the one this reply belongs to.
    StartNextCookieDownload();
    return S_OK;
  }

  // The destination is read from the stored item when the reply arrives, so it has to be in the
  // item's Content by then.
  param.strFilePath = content->GetString(ItemKey::strDownloaFilePath);
  if (bThumbnail) {
    QueueThumbnail(dwLocalId, param);
    return S_OK;
  }
  // With three downloads running this one becomes the fourth and starts; with four running it is
  // queued until a slot is free.
  if (m_itemDownloading.size() < kMaxItemDownloads) {
    // A second entry under the same id would replace the running one together with its downloader.
    if (m_itemDownloading.count(dwLocalId)) {
      TROVARY_LOG_TAG(kFileTag, kLogProgress, u"文件已经在下载了dwLocalId:%d", dwLocalId);
      return E_FAIL;
    }
    BeginItemDownload(dwLocalId, param);
  } else {
    QueueItemDownload(dwLocalId, param);
    TROVARY_LOG_TAG(kFileTag, kLogProgress, u"文件进入等待下载区dwLocalId:%d", dwLocalId);
  }
  return S_OK;
}

HRESULT CLogic4File::FailApplyDownload(DWORD dwCookie, IKWData* data) {
  auto it = m_applyList.find(dwCookie);
  if (it == m_applyList.end()) {
    LogListCounts();
    TROVARY_LOG(kLogProgress, u"下载文件，打算callback失败, dwDownloadCookie = %d在申请map里找不到", dwCookie);
    return E_FAIL;
  }
  // The copied callback and the reference to the data keep both alive during the call, even if the
  // callback removes the entry.
  CKWComPtr<IKWCallback> callback = it->second.callback;
  CKWComPtr<IKWData> keep(data);
  if (callback) callback->Invoke(E_FAIL, keep);
  // The callback may have stopped the cookie itself.
  m_applyList.erase(dwCookie);
  TROVARY_LOG(kLogProgress, u"下载文件，callback失败, dwDownloadCookie = %d 在申请下载列表删除", dwCookie);
  return S_OK;
}

// ---- Item downloads ----

HRESULT CLogic4File::BeginItemDownload(DWORD dwLocalId, const CollectFileDownloadParam& param) {
  // The window chose the destination; one that could lead out of its folder is never touched.
  if (!IsSafeDownloadTarget(param.strFilePath)) {
    FireItemSelected(dwLocalId);
    FireItemEvent(u"OnFileDownLoadEvent(dwLocalID,eFileDownLoad_Complete,eResult_Failed,0,0)", dwLocalId,
                  eFileDownLoad_Complete, eResult_Failed);
    TROVARY_LOG_TAG(kLowerFileTag, kLogDetail, u"CLogic4File::BeginItemDownload!destination refused[%s]",
                    param.strFilePath.c_str());
    return E_FAIL;
  }
  // The free space must be larger than the file, not just equal: a file of 100 bytes needs at
  // least 101 free. The local failure result lets listeners tell this case from a refused
  // destination.
  if (!(Util::FS::GetDiskFreeSpaceForFile(param.strFilePath.c_str()) > param.u64FileSize)) {
    FireItemSelected(dwLocalId);
    FireItemEvent(u"OnFileDownLoadEvent(dwLocalID,eFileDownLoad_Complete,eResult_Failed_Local,0,0)", dwLocalId,
                  eFileDownLoad_Complete, eResult_Failed_Local);
    TROVARY_LOG_TAG(kLowerFileTag, kLogDetail, u"%s 用户磁盘空间不足，取消下载", param.strFilePath.c_str());
    return E_FAIL;
  }
  StartItemDownload(dwLocalId, param);
  // A download that ended while it started has told its end already.
  if (m_itemDownloading.count(dwLocalId))
    FireItemEvent(u"OnFileDownLoadEvent(dwLocalID,eFileDownLoad_Ing,eResult_Suc,0,0)", dwLocalId, eFileDownLoad_Ing,
                  eResult_Suc);
  return S_OK;
}

// param must not refer to an entry of m_itemDownloading: that entry may be deleted while Start
// runs, and param is still read for the log line afterwards. Callers pass a copy or a value of
// their own.
HRESULT CLogic4File::StartItemDownload(DWORD dwLocalId, const CollectFileDownloadParam& param) {
  // Clears a partial file left by an earlier attempt before the new downloader begins.
  DeleteDestination(param.strFilePath);
  ItemDownloadEntry entry;
  entry.dwLocalID = dwLocalId;
  entry.eState = eFileDownLoad_Ing;
  entry.param = param;
  entry.downloader = std::make_unique<CCollectFileDownloader>();
  // The plain pointer is taken before the entry is moved into the map; the move leaves the
  // downloader at the same address. The entry must be listed before Start, so that an early report
  // finds it, and the pointer must not be used after Start.
  CCollectFileDownloader* downloader = entry.downloader.get();
  m_itemDownloading[dwLocalId] = std::move(entry);
  // The downloader may report (and be deleted) before Start returns.
  downloader->Start(dwLocalId, param, fileSink_.get(), 0, CCollectFileDownloader::kModePronto);
  TROVARY_LOG_TAG(kFileTag, kLogProgress, u"开始下载： [dwlocalID:%d][url:%s] [cookie:%s],[filesize:%lu]，[path:%s]", dwLocalId,
                  param.strUrl.c_str(), CookieForLog(param.strCookie).c_str(), static_cast<DWORD>(param.u64FileSize),
                  param.strFilePath.c_str());
  return S_OK;
}

HRESULT CLogic4File::QueueItemDownload(DWORD dwLocalId, const CollectFileDownloadParam& param) {
  ItemDownloadEntry entry;
  entry.dwLocalID = dwLocalId;
  entry.eState = eFileDownLoad_Waite;
  entry.param = param;
  // Queuing an id that already waits replaces its entry, so an item never waits twice and the
  // newest address and cookie are used.
  m_itemWaiting[dwLocalId] = std::move(entry);
  FireItemEvent(u"OnFileDownLoadEvent(dwLocalID,eFileDownLoad_Waite,eResult_Suc,0,0)", dwLocalId, eFileDownLoad_Waite,
                eResult_Suc);
  return S_OK;
}

HRESULT CLogic4File::QueryDownloadState(DWORD dwLocalId, DWORD* pdwState, DWORD* pdwPercent, DWORD* pdwSpeed) {
  // Each out pointer may be null; a caller that wants only the state can leave out the other two.
  auto answer = [&](DWORD state, DWORD percent, DWORD speed) {
    if (pdwState) *pdwState = state;
    if (pdwPercent) *pdwPercent = percent;
    if (pdwSpeed) *pdwSpeed = speed;
    return S_OK;
  };
  // The lists are asked before the disk: an item that is being fetched again reports its download,
  // even if an earlier copy of the file is still there.
  auto waiting = m_itemWaiting.find(dwLocalId);
  if (waiting != m_itemWaiting.end()) {
    TROVARY_LOG_TAG(kFileTag, kLogDetail, u"等待下载map表里找到dwLocalID：%d", dwLocalId);
    return answer(waiting->second.eState, waiting->second.dwPercent, waiting->second.dwDownloadSpeed);
  }
  auto running = m_itemDownloading.find(dwLocalId);
  if (running != m_itemDownloading.end()) {
    TROVARY_LOG_TAG(kFileTag, kLogDetail, u"正在下载map表里找到dwLocalID：%d", dwLocalId);
    return answer(running->second.eState, running->second.dwPercent, running->second.dwDownloadSpeed);
  }
  // In neither list, so the disk decides. Complete needs a recorded local path and a file that
  // still exists there; once the user has removed the file, the item reads as Free. Percent and
  // speed are 0 in both cases.
  CKWComPtr<IKWData> content = SubTree(StoredItem(dwLocalId), ItemKey::Content);
  const CKWStringW local = content ? content->GetString(ItemKey::strLocalFilePath) : CKWStringW();
  const bool there = !local.IsEmpty() && FS::IsFileExist(OnDisk(local));
  return answer(there ? eFileDownLoad_Complete : eFileDownLoad_Free, 0, 0);
}

HRESULT CLogic4File::CancelDownload(DWORD dwLocalId) {
  auto waiting = m_itemWaiting.find(dwLocalId);
  if (waiting != m_itemWaiting.end()) {
    // A waiting download holds no slot and has fetched nothing, so no file is deleted and no other
    // download starts in its place.
    m_itemWaiting.erase(waiting);
    FireCancelled(dwLocalId);
    TROVARY_LOG_TAG(kFileTag, kLogDetail, u"取消等待下载map表里找到dwLocalID：%d", dwLocalId);
    return S_OK;
  }
  auto running = m_itemDownloading.find(dwLocalId);
  if (running == m_itemDownloading.end()) {
    TROVARY_LOG_TAG(kFileTag, kLogDetail, u"取消dwLocalID：%d,但下载和待下载队列里都木有它？肿么破", dwLocalId);
    return E_FAIL;
  }
  // The downloader is stopped before its partial file is deleted, so that it does not go on
  // writing it. The path is copied because erasing the entry destroys param.
  if (running->second.downloader) running->second.downloader->Stop();
  const CKWStringW destination = running->second.param.strFilePath;
  m_itemDownloading.erase(running);
  DeleteDestination(destination);
  FireCancelled(dwLocalId);
  TROVARY_LOG_TAG(kFileTag, kLogDetail, u"取消正在下载map表里找到dwLocalID：%d", dwLocalId);
  if (!m_itemWaiting.empty()) {
    // The freed slot goes to the lowest local id, not to the one that has waited longest: if 12
    // was queued before 7, then 7 starts first. Id and parameters are copied because the erase
    // destroys the entry they come from.
    auto next = m_itemWaiting.begin();
    const DWORD nextLid = next->first;
    const CollectFileDownloadParam param = next->second.param;
    m_itemWaiting.erase(next);
    BeginItemDownload(nextLid, param);
  }
  return S_OK;
}

HRESULT CLogic4File::CancelAllItemDownloads() {
  std::map<DWORD, ItemDownloadEntry> running;
  // The running list is emptied before any event goes out, so a listener that queries an item or
  // starts a new download does not meet the old entries, and the loop walks a map that nobody else
  // can change.
  running.swap(m_itemDownloading);
  // Dropped along with the running ones, so that no waiting download moves up into a slot that
  // becomes free here.
  m_itemWaiting.clear();
  for (auto& [lid, entry] : running) {
    if (entry.downloader) entry.downloader->Stop();
    entry.downloader.reset();
    // The part already fetched goes; a file already at the destination stays.
    DeleteDestination(entry.param.strFilePath);
    FireItemEvent(u"OnFileDownLoadEvent(dwLID,eFileDownLoad_Free,eResult_Suc,0,0)", lid, eFileDownLoad_Free,
                  eResult_Suc);
  }
  return S_OK;
}

// ---- Cookie downloads ----

HRESULT CLogic4File::StartNextCookieDownload() {
  // Success also when there is nothing to do: callers use this as a nudge after a reply or a stop
  // and need not check the lists first.
  if (m_cookieWaiting.empty() || m_cookieDownloading.size() >= kMaxCookieDownloads) return S_OK;
  // The lowest cookie goes first. Cookies are handed out in rising order, so this follows the
  // order of the requests until the counter wraps.
  auto first = m_cookieWaiting.begin();
  const DWORD cookie = first->first;
  // Creates the entry, which takes its slot at once: the entry counts against the limit before its
  // downloader exists.
  CookieDownloadEntry& running = m_cookieDownloading[cookie];
  running.strDestination = first->second.strDestination;
  running.dwDownloadCookie = cookie;
  if (!running.itemData) {
    running.itemData = NewTree();
    if (running.itemData && first->second.itemData) {
      running.itemData->CopyFrom(first->second.itemData);
      TROVARY_LOG_TAG(u"FileCollection", kLogDetail, u"filedata有效cookie：%d", cookie);
    }
  }
  running.param = first->second.param;
  running.callback = first->second.callback;
  // The last use of the waiting entry is above. The cookie was copied, so it can still name the
  // download after the erase.
  m_cookieWaiting.erase(first);
  TROVARY_LOG_TAG(kCollectTag, kLogDetail, u"拷贝cookie:%d等待下载列表信息到正在下载列表中去，并从等待列表中删除", cookie);
  LogListCounts();
  return StartCookieDownload(cookie);
}

HRESULT CLogic4File::StartCookieDownload(DWORD dwCookie) {
  auto it = m_cookieDownloading.find(dwCookie);
  if (it == m_cookieDownloading.end()) {
    TROVARY_LOG_TAG(kFileTag, kLogProgress, u"找不到cookie无法开始下载：【dwFileCookie:%d】", dwCookie);
    return E_FAIL;
  }
  TROVARY_LOG_TAG(kFileTag, kLogProgress, u"开始执行新的下载:cookie:%d，下载中文件现有%d个", dwCookie,
                  static_cast<int>(m_cookieDownloading.size()));
  // A copy, because the entry may disappear while Start runs, and the parameters have to last
  // until Start returns.
  const CollectFileDownloadParam param = it->second.param;
  // Removes what an earlier attempt left of the partial file, before the new downloader can write
  // to it.
  DeleteDestination(param.strFilePath);
  it->second.downloader = std::make_unique<CCollectFileDownloader>();
  CCollectFileDownloader* downloader = it->second.downloader.get();
  TROVARY_LOG_TAG(kFileTag, kLogProgress, u"开始下载：【dwFileCookie:%d】 [url:%s] [cookie:%s],[filesize:%lu]，[path:%s]",
                  dwCookie, param.strUrl.c_str(), CookieForLog(param.strCookie).c_str(),
                  static_cast<DWORD>(param.u64FileSize), param.strFilePath.c_str());
  // The downloader may report (and be deleted with its entry) before Start returns.
  downloader->Start(0, param, fileSink_.get(), dwCookie, CCollectFileDownloader::kModePronto);
  return S_OK;
}

// A cookie is in one list at a time, so the first list that holds it settles the matter. None of
// the branches calls the caller's callback: whoever stops a download learns the outcome from the
// return value.
HRESULT CLogic4File::StopDownloader(DWORD dwCookie) {
  LogListCounts();
  // The request already sent is not withdrawn. Its reply finds no entry under this cookie and so
  // starts nothing.
  if (m_applyList.erase(dwCookie)) {
    TROVARY_LOG_TAG(kStopTag, kLogProgress, u"找到申请下载cookie:%d，进行下载器停止", dwCookie);
    return S_OK;
  }
  if (m_cookieWaiting.erase(dwCookie)) {
    TROVARY_LOG_TAG(kStopTag, kLogProgress, u"找到等待下载cookie:%d，进行下载器停止", dwCookie);
    return S_OK;
  }
  auto it = m_cookieDownloading.find(dwCookie);
  if (it == m_cookieDownloading.end()) {
    TROVARY_LOG_TAG(kStopTag, kLogProgress, u"未找到cookie:%d，没有取消成功", dwCookie);
    return E_FAIL;
  }
  if (it->second.downloader) {
    TROVARY_LOG_TAG(kStopTag, kLogProgress, u"找到cookie:%d，进行下载器停止", dwCookie);
    // Stopped and destroyed before the entry and the partial file go, so that nothing still writes
    // the file when it is deleted.
    it->second.downloader->Stop();
    it->second.downloader.reset();
  }
  // Copied before the erase because the path is part of the entry. For a cookie download this
  // equals param.strFilePath, which was set from it when the address arrived.
  const CKWStringW destination = it->second.strDestination;
  m_cookieDownloading.erase(it);
  DeleteDestination(destination);
  // Only this branch frees one of the four slots, so only here is a waiting download given its
  // turn.
  StartNextCookieDownload();
  return S_OK;
}
