// The logic of file items (content type 4) and the downloader of collected files.
//
// A file item stands for a file sent in a chat that lives on the client's file-transfer
// servers; the module never uploads its bytes. Collecting it is three steps: the item is stored
// from the chat's description of the file, the server takes the file over (the fast upload) and
// the item is added with AddFile (20007). Downloading a collected file back is two: ApplyDownload
// (20014) gives the address and cookie on the transfer servers, then a CCollectFileDownloader
// fetches it. Three kinds of download share that road, each with its own lists:
//   item downloads     the window asks for the file of a stored item; at most 4 run, the others
//                      wait; told through OnFileDownLoadEvent;
//   thumbnails         the small picture of a file item; one at a time, into the thumbnail folder;
//   cookie downloads   another window hands over a file record and a destination and gets a
//                      cookie; apply list -> waiting list -> downloading list (at most 4);
//                      told through OnAioFileDownLoadProgress / OnAioFileDownLoadComplete.
//
// Where it lives:
//   logic/Logic4File.cpp           the object, its handlers, the collect road, server records
//   logic/Logic4FileReplies.cpp    the reply hook of AddFile and ApplyDownload
//   logic/Logic4FileDownloads.cpp  the apply requests, the lists and their moves, cancel, stop
//   logic/Logic4FileEvents.cpp     download progress and ends, thumbnails, the window's events
//
// UI thread only, no lock: the operations, the replies, the downloaders' sinks and the window's
// events all arrive there.
#pragma once

#include <map>
#include <memory>

#include "core/transfers/CollectFileDownloader.h"
#include "core/async/KWDelegate.h"
#include "core/async/KWEventDelegates.h"
#include "core/async/KWSafeDelegate.h"
#include "logic/LogicClass.h"
#include "client/com/KWGuid.h"
#include "public/IKWLogic4File.h"
#include "public/ITrovaryFileEvents.h"

// The result sink of file downloads as a delegate: handler 0 serves OnDownloadProgress, handler 1
// OnDownloadResult; a slot left empty answers E_NOTIMPL to the downloader.
using KWFileDownloadSinkSlots =
    KWDelegateSlots<&IKWFileDownloadSink::OnDownloadProgress, &IKWFileDownloadSink::OnDownloadResult>;

template <class Owner>
class CKWFileDownloadSinkDelegate final : public CKWDelegate<IKWFileDownloadSink, KWFileDownloadSinkSlots, Owner> {
 public:
  using CKWDelegate<IKWFileDownloadSink, KWFileDownloadSinkSlots, Owner>::CKWDelegate;
  HRESULT OnDownloadProgress(DWORD lid, DWORD percent, DWORD speed, DWORD cookie) override {
    return this->template Call<0>(lid, percent, speed, cookie);
  }
  HRESULT OnDownloadResult(DWORD lid, DWORD result, DWORD errCode, DWORD timeMs, DWORD cookie) override {
    return this->template Call<1>(lid, result, errCode, timeMs, cookie);
  }
};

template <class Owner>
HRESULT CreateFileDownloadSink(CKWComPtr<CKWFileDownloadSinkDelegate<Owner>>& holder, Owner* owner) {
  return KWCreateDelegate(holder, owner);
}

class CLogic4File : public CKWLogicClass<CLogic4File, 4, IKWLogic4File> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1140");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1141");

  // Running downloads of each kind at most.
  static constexpr size_t kMaxItemDownloads = 4;
  static constexpr size_t kMaxCookieDownloads = 4;

  // One item download (or thumbnail): waiting, running (with its downloader), or the current
  // thumbnail.
  struct ItemDownloadEntry {
    DWORD dwLocalID = 0;
    DWORD dwPercent = 0;
    DWORD eState = eFileDownLoad_Free;
    DWORD dwDownloadSpeed = 0;
    CollectFileDownloadParam param;
    std::unique_ptr<CCollectFileDownloader> downloader;
  };
  // One cookie download in one of its three lists.
  struct CookieDownloadEntry {
    // The entry's own copy of the caller's record.
    CKWComPtr<IKWData> itemData;
    DWORD dwDownloadCookie = 0;
    CKWStringW strDestination;
    CollectFileDownloadParam param;
    std::unique_ptr<CCollectFileDownloader> downloader;
    CKWComPtr<IKWCallback> callback;
  };

  CLogic4File();
  ~CLogic4File() override;

  // ---- IKWCollectionLogic ----
  // Stores a file from a chat and starts its way to the server. 0x80004001 when the same file
  // was collected just before (the callback hears the stored record); S_OK otherwise.
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) override;
  // Decodes the record and stores it as a synchronised file item; S_OK always.
  HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) override;
  // The default object's new item with the author and source lines as title and source.
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override;
  // A new file item taking the client data's Content itself; E_FAIL for null data or data
  // without Content.
  HRESULT HandData(IKWData* pClientData, IKWData** ppItem) override;
  // A new item from a list or summary record; E_FAIL for a null record.
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) override;
  // A file has no content beyond its record: S_OK, nothing changed.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override;

  // ---- IKWLogic4File ----
  HRESULT InitDownLoadFile(DWORD dwLocalId, DWORD bThumbnail) override;
  HRESULT CancelDownload(DWORD dwLocalId) override;
  HRESULT QueryDownloadState(DWORD dwLocalId, DWORD* pdwState, DWORD* pdwPercent, DWORD* pdwSpeed) override;
  HRESULT DownloadCollectionFile(IKWData* pFileRecord, CKWStringW strDestination, IKWCallback* pCallback,
                                 DWORD* pdwCookie) override;
  HRESULT StopDownloader(DWORD dwCookie) override;

  // ---- CKWCollectLogicBase ----
  // Takes the AddFile and ApplyDownload replies; every other reply goes on to the core's table.
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode, IKWBuffer* body,
                            IKWData* head) override;

  // ---- The collect road (Logic4File.cpp) ----
  // The result callback's handler: the fast upload's outcome (kind 1) and the network failures
  // of AddFile (kind 4) and ApplyDownload (kind 5). E_FAIL for null data.
  HRESULT OnLogicCallback(int nResult, int nKind, IKWData* pData);
  // Whether the client data names the file of the record's Content.srcFileInfo.
  static BOOL IsSameChatFile(IKWData* pClientData, IKWData* pRecord);
  // The item leaves the store and its caller hears 0x80004005 with `data`; 1.
  BOOL FailFileCollect(DWORD dwLocalId, IKWData* data);
  // 1 when AddFile went out; else the item is marked failed (status 4) and 0.
  BOOL SendAddFileRequest(IKWData* pItem);
  void OnAddFileReply(DWORD dwLocalId, IKWBuffer* body);

  // ---- Applying and the lists (Logic4FileDownloads.cpp) ----
  HRESULT OnApplyDownloadReply(DWORD dwLocalId, IKWBuffer* body, DWORD bThumbnail, DWORD dwCookie);
  // The caller of the cookie's download hears 0x80004005 with `data`; its apply entry goes.
  // E_FAIL when the apply list does not hold the cookie.
  HRESULT FailApplyDownload(DWORD dwCookie, IKWData* data);
  HRESULT BeginItemDownload(DWORD dwLocalId, const CollectFileDownloadParam& param);
  HRESULT StartItemDownload(DWORD dwLocalId, const CollectFileDownloadParam& param);
  HRESULT QueueItemDownload(DWORD dwLocalId, const CollectFileDownloadParam& param);
  HRESULT StartNextCookieDownload();
  HRESULT StartCookieDownload(DWORD dwCookie);
  // Ends every item download; the waiting ones are dropped without an event.
  HRESULT CancelAllItemDownloads();
  void LogListCounts() const;
  // "http://host:port/pdm_handler/<path>/<name>?cn=4&cv=0", the name URL-encoded.
  static CKWStringW BuildPdmDownloadUrl(const CKWStringW& host, DWORD port, const CKWStringW& path,
                                        const CKWStringW& fileName);

  // ---- Download events and thumbnails (Logic4FileEvents.cpp) ----
  HRESULT OnDownloadProgress(DWORD dwLocalId, DWORD dwPercent, DWORD dwSpeed, DWORD dwCookie);
  HRESULT OnDownloadResult(DWORD dwLocalId, DWORD dwResult, DWORD dwErrCode, DWORD dwTimeMs, DWORD dwCookie);
  HRESULT OnThumbnailResult(DWORD dwLocalId, DWORD dwResult, DWORD dwErrCode, DWORD dwTimeMs, DWORD dwCookie);
  HRESULT OnItemDel(DWORD dwLocalId);
  HRESULT OnBeNeedCancelFileDownLoad(BOOL* pbNeed);
  HRESULT OnMainWndClosed(BOOL bFileItemShow, BOOL* pbClosed);
  HRESULT OnShowResultTip(BOOL bSuccess, const char16_t* text, int x, int y);
  // 0, or E_FAIL when the thumbnail list holds the local id already.
  HRESULT QueueThumbnail(DWORD dwLocalId, const CollectFileDownloadParam& param);
  HRESULT StartNextThumbnail();
  // The thumbnail folder followed by the MD5 text of the item's FileInfo.fid; empty without a
  // folder, an item or its FileInfo.
  CKWStringW GetThumbnailPath(DWORD dwLocalId);
  HRESULT CreateThumbnailFolder();

  // What a test may look at.
  size_t ItemDownloadingCount() const { return m_itemDownloading.size(); }
  size_t ItemWaitingCount() const { return m_itemWaiting.size(); }
  size_t ThumbnailWaitingCount() const { return m_thumbnails.size(); }
  BOOL HasCurrentThumbnail() const { return m_currentThumbnail != nullptr; }
  size_t ApplyCount() const { return m_applyList.size(); }
  size_t CookieWaitingCount() const { return m_cookieWaiting.size(); }
  size_t CookieDownloadingCount() const { return m_cookieDownloading.size(); }
  size_t PendingCollectCount() const { return m_collectCallbacks.size(); }
  const CKWStringW& ThumbnailFolder() const { return m_thumbnailFolder; }

 protected:
  // Init binds every handler and makes the thumbnail folder; Uninit unbinds only the result
  // callback: the sinks and the window's events stay bound until the object goes.
  void ConnectOwnHandlers() override;
  void DisconnectOwnHandlers() override;

 private:
  using LogicCallback = CKWSafeDelegate1x3<CLogic4File>;
  using FileSink = CKWFileDownloadSinkDelegate<CLogic4File>;
  using FileEvents = CKWDelegate10<CLogic4File>;

  HRESULT EndItemDownload(DWORD dwLocalId, DWORD dwErrCode);
  HRESULT EndCookieDownload(DWORD dwLocalId, DWORD dwErrCode, DWORD dwCookie);
  // Drops the current thumbnail and starts the next one.
  void NextThumbnail();
  // The next cookie to hand out: never 0, never one still listed.
  DWORD TakeCookie();
  // The caller's callback of the cookie in the apply list, which goes.
  void DropApplyEntry(DWORD dwCookie);

  CKWComPtr<LogicCallback> callback_;
  CKWComPtr<FileSink> fileSink_;
  CKWComPtr<FileSink> thumbnailSink_;
  CKWComPtr<FileEvents> events_;
  bool eventsRegistered_ = false;

  // Local id -> the callback of a collect still on its way to the server.
  std::map<DWORD, CKWComPtr<IKWCallback>> m_collectCallbacks;

  std::map<DWORD, ItemDownloadEntry> m_itemDownloading;
  std::map<DWORD, ItemDownloadEntry> m_itemWaiting;
  std::map<DWORD, ItemDownloadEntry> m_thumbnails;
  std::unique_ptr<ItemDownloadEntry> m_currentThumbnail;
  CKWStringW m_thumbnailFolder;
  std::unique_ptr<CCollectFileDownloader> m_thumbnailDownloader;

  DWORD m_nextCookie = 1;
  std::map<DWORD, CookieDownloadEntry> m_applyList;
  std::map<DWORD, CookieDownloadEntry> m_cookieWaiting;
  std::map<DWORD, CookieDownloadEntry> m_cookieDownloading;
};
