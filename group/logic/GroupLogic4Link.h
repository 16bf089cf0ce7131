// The group logic of link items (content type 2): a link collected from a chat becomes a group
// item with its summary, content and stored pictures; the pictures go up, then the link with
// Group_AddLink (20104); the reply records the server id and fetches the preview picture. Links
// of the server's list are decoded from their link summary; a link's detail is made from its
// summary, and only its pictures are fetched.
#pragma once

#include "core/async/KWSafeDelegate.h"
#include "group/logic/GroupLogicClass.h"

class CGroupLogic4Link : public CGroupLogicClass<CGroupLogic4Link, 2> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1222");

  // The size class of a link's preview pictures.
  static constexpr DWORD kPreviewSize = 140;

  CGroupLogic4Link();
  ~CGroupLogic4Link() override;

  // ---- IKWGroupCollectionLogic ----
  // Stores the link, uploads its pictures (the add command follows them) and tells the window;
  // S_OK whatever became of it.
  HRESULT CollectFromClient(IKWData* pChatData, IUnknown* pExtra) override;
  // Decodes and stores the record, then queues its preview picture; S_OK always.
  HRESULT AddFromServer(DWORD dwGroupId, IKWData* pRecord, DWORD dwParam) override;
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pRecord) override;
  // The default item with the author as title and the chat (or the author's name) as source.
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override;
  // A new link item from chat data, its pictures copied into the group store; E_FAIL without data.
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override;
  // A new item from a list record; E_FAIL for a null record.
  HRESULT DecodeServerHead(DWORD dwGroupId, IKWData* pRecord, IKWData** ppItem) override;
  // A link has no server content: S_OK, nothing done.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override;
  // Status 1, then the pictures go up again; S_OK.
  HRESULT ReUpload(DWORD dwLocalId) override;
  // Builds the content from the summary and fetches its pictures: S_OK; E_FAIL for a local id
  // the store does not hold or an item without summary.
  HRESULT FetchDetail(DWORD dwLocalId) override;
  // The queued downloads; S_OK.
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override;

  // ---- CGroupCollectionNet ----
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                            IKWBuffer* body, IKWData* head) override;

  // The picture-transfer callback's handler: uploaded (kind 1), downloaded (kind 2), failed
  // upload. E_FAIL without data.
  HRESULT OnPicTransferEvent(int nResult, int nKind, IKWData* pData);
  // The framed add request; E_FAIL and no packet for an item without Content.
  HRESULT BuildAddRequest(IKWData* pItem, IKWBuffer** ppPacket);
  // 1 when the add request went out; else status 4 (change kind 1) and 0.
  BOOL SaveToServer(IKWData* pItem);
  void OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode);
  // Finished downloads applied to Content.PicInfos; change kind 3.
  void ApplyContentPics(IKWData* pItem, IKWArray* pFinished);

 protected:
  void ConnectOwnHandlers() override;
  void DisconnectOwnHandlers() override;

 private:
  using CompletionCallback = CKWSafeDelegate1x3<CGroupLogic4Link>;

  // The outermost object's logic interface, through which the class reaches its own overrides.
  CKWComPtr<IKWGroupCollectionLogic> Self();
  void UploadPictures(DWORD dwLocalId);

  void* m_reserved = nullptr;
  CKWComPtr<CompletionCallback> m_picTransfer;
};
