// The logic of link items (content type 2): a web page collected from a chat or handed over by
// another module (its address, title, brief, publisher and preview pictures). A collected link
// is stored as a link item, its pictures uploaded and the item sent with AddLink (20004). Links
// from the server lists are decoded from their link summary; a link collected as a bare address
// takes the server's details over once the server knows the page. A link has no server content:
// its detail is built from its summary, and only its pictures are fetched.
//
// Where it lives:
//   logic/Logic4Link.cpp        items from the client and from chat data, uploading, the reply
//   logic/Logic4LinkServer.cpp  items from the server, the detail, the picture downloads
#pragma once

#include "core/async/KWSafeDelegate.h"
#include "logic/LogicClass.h"
#include "client/com/KWGuid.h"

class CLogic4Link : public CKWLogicClass<CLogic4Link, 2> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1120");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1121");

  // The size class of a link's preview pictures.
  static constexpr DWORD kPreviewSize = 140;

  CLogic4Link();
  ~CLogic4Link() override;

  // ---- IKWCollectionLogic ----
  // Stores the link, uploads its pictures (or reads the capacity first when the store is full)
  // and announces the new item; S_OK whatever became of it.
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) override;
  // Decodes the record and stores it as a synchronised link; S_OK always.
  HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) override;
  // A link collected as a bare address takes the server's summary over, keeping its local id,
  // status, folder and drafts, and its pictures are fetched. S_OK when there was nothing to do;
  // E_FAIL for an unknown local id or when the picture download did not start.
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) override;
  // The default object's new item with the author as title and the chat (or the author's public
  // name) as source.
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override;
  // A new link item from chat data, its pictures copied into the store; E_FAIL without data.
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override;
  // A new item from a list or summary record; E_FAIL for a null record.
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) override;
  // A link has no server content: S_OK, nothing done.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override;
  // Uploads the pictures and sends the link again, first reading the capacity when the store is
  // full; S_OK always.
  HRESULT ReUpload(DWORD dwLocalId) override;
  // Builds the detail from the summary and fetches its pictures: S_OK when the download started,
  // S_FALSE when it did not; E_FAIL for an unknown local id or an item without summary.
  HRESULT FetchDetail(DWORD dwLocalId) override;
  // The cover picture in the preview size; S_OK.
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override;
  // The default object's cover download, for addresses that may be followed only.
  HRESULT DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) override;

  // ---- CKWCollectLogicBase ----
  // Takes the AddLink replies; every other reply goes on to the core's table.
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                            IKWBuffer* body, IKWData* head) override;

  // The transfer callback's handler: pictures uploaded (kind 1), downloaded (kind 2), the user
  // information answered (kind 6). E_FAIL without data.
  HRESULT OnTransferStep(int nResult, int nStep, IKWData* pData);
  // The preview callback's handler (the downloads that UpdateFromServer starts). E_FAIL without
  // data.
  HRESULT OnPreviewStep(int nResult, int nStep, IKWData* pData);

  // The framed AddLink request of the item; E_FAIL and no packet for a null item.
  HRESULT BuildAddLinkRequest(IKWData* pItem, IKWBuffer** ppPacket);
  // Sends AddLink; 1 when it went out, else the item is marked failed (status 4) and 0.
  BOOL SendAddLink(IKWData* pItem);
  void OnAddLinkReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode);
  // Finished downloads applied to Content.PicInfos (the detail is complete), or to the Summary's
  // and the Content's pictures (the preview arrived).
  void OnPicturesDownloaded(IKWData* pItem, IKWArray* pFinished);
  void OnPreviewPicturesDownloaded(IKWData* pItem, IKWArray* pFinished);
  // The upload held for the capacity goes on, or ends at status 9 when the store is still full.
  void ContinueUpload(DWORD dwLocalId);

 protected:
  void ConnectOwnHandlers() override;
  void DisconnectOwnHandlers() override;

 private:
  using TransferCallback = CKWSafeDelegate1x3<CLogic4Link>;

  // The outermost object's logic interface, through which the class reaches its own overrides.
  CKWComPtr<IKWCollectionLogic> Self();
  // Starts the upload of the item's pictures; logs when it did not start.
  void UploadPictures(DWORD dwLocalId);
  // The item's Content rebuilt from its Summary, with new store paths for the pictures and their
  // downloads planned. With bFull the resource address and the link kind come along too.
  static HRESULT BuildContentFromSummary(IKWData* pItem, BOOL bFull);
  // Fetches the item's planned downloads whose addresses may be followed.
  HRESULT StartItemDownloads(DWORD dwLocalId, IKWLogicCallback* callback);

  CKWComPtr<TransferCallback> transfer_;
  CKWComPtr<TransferCallback> preview_;
};

