// The group logic of voice clips (content type 6): a clip collected from a chat is copied into
// the group store's voice folder and travels whole in Group_AddAudio (20106); clips of the
// server's list are decoded from their audio summary, and a clip's sound is fetched and stored
// when the item is opened. Group clips are ".amr" files; there is no high-quality kind.
#pragma once

#include "core/async/KWSafeDelegate.h"
#include "group/logic/GroupLogicClass.h"

class CGroupLogic4Audio : public CGroupLogicClass<CGroupLogic4Audio, 6> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1226");

  CGroupLogic4Audio();
  ~CGroupLogic4Audio() override;

  // ---- IKWGroupCollectionLogic ----
  // Stores the clip, sends it and tells the window; S_OK whatever became of it.
  HRESULT CollectFromClient(IKWData* pChatData, IUnknown* pExtra) override;
  // Decodes and stores the record; S_OK always.
  HRESULT AddFromServer(DWORD dwGroupId, IKWData* pRecord, DWORD dwParam) override;
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pRecord) override;
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override;
  // A new clip item, its sound copied into the group store; E_FAIL for null data or data without
  // Content. A sound that could not be copied gives the item without Content.
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override;
  // A new item from a list record; E_FAIL for a null record or one without its audio summary.
  HRESULT DecodeServerHead(DWORD dwGroupId, IKWData* pRecord, IKWData** ppItem) override;
  // The fetched sound into the stored item, handed out again; E_FAIL without either.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override;
  // Status 1, then the clip is sent again; S_OK.
  HRESULT ReUpload(DWORD dwLocalId) override;
  // Asks for the clip's sound; S_OK.
  HRESULT FetchDetail(DWORD dwLocalId) override;
  // A clip has no preview pictures.
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override;

  // ---- CGroupCollectionNet ----
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                            IKWBuffer* body, IKWData* head) override;

  // The content callback's handler: the fetched sound is stored (change kind 4).
  HRESULT OnContentFetched(int nResult, int nKind, IKWData* pData);
  // The framed add request; E_FAIL and no packet for an item without Content.
  HRESULT BuildAddRequest(IKWData* pItem, IKWBuffer** ppPacket);
  // 1 when the add request went out; else status 4 (change kind 1) and 0.
  BOOL SaveToServer(IKWData* pItem);
  void OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode);

 protected:
  void ConnectOwnHandlers() override;
  void DisconnectOwnHandlers() override;

 private:
  using CompletionCallback = CKWSafeDelegate1x3<CGroupLogic4Audio>;

  CKWComPtr<IKWGroupCollectionLogic> Self();

  void* m_reserved = nullptr;
  CKWComPtr<CompletionCallback> m_contentFetched;
};
