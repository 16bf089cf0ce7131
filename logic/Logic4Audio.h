// The logic of voice clips (content type 6): a clip collected from a chat is copied into the
// store's Audio folder and sent with its bytes as AddAudio (20006); clips from the server arrive
// as list records and, on demand, with their bytes (the content request), stored as ".amr" files.
// The steps are those of the high-quality clips (LogicVoiceShared.h), with the clip's codec kept.
#pragma once

#include "core/KWSafeDelegate.h"
#include "logic/LogicClass.h"
#include "logic/LogicVoiceShared.h"
#include "module/ClassMap.h"

class CLogic4Audio : public CKWLogicClass<CLogic4Audio, ItemType_Audio> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1160");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1161");

  CLogic4Audio();
  ~CLogic4Audio() override;

  // ---- IKWCollectionLogic ----
  // Stores the clip and sends it, or first reads the capacity when the store is full; S_OK always.
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) override;
  // Decodes the record and stores it as a synchronised clip; S_OK always.
  HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) override;
  // A newer record's duration, speech text and note; E_FAIL for an item the store lacks.
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) override;
  // The default object's new item with the author and source lines as title and source.
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override;
  // A new item from the client's data, its clip copied into the store; E_FAIL for null data or
  // data without Content.
  HRESULT HandData(IKWData* pClientData, IKWData** ppItem) override;
  // A new item from a list or summary record; E_FAIL for a null record.
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) override;
  // The clip's bytes of an "audio_content" record into `pStoredItem`, handed out again.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override;
  // Sends the item again; S_OK always.
  HRESULT ReUpload(DWORD dwLocalId) override;
  // Asks for the clip's bytes; the answer comes back to OnServerCallback.
  HRESULT FetchDetail(DWORD dwLocalId) override;
  // A voice clip has no preview pictures.
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override;

  // ---- CKWCollectLogicBase ----
  // Takes the AddAudio replies; every other reply goes on to the core's table.
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                            IKWBuffer* body, IKWData* head) override;

  HRESULT BuildAddBody(IKWData* pItem, IKWBuffer** ppPacket);
  BOOL SendAddRequest(IKWData* pItem);
  void OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode);
  void SendWhenCapacityFree(DWORD dwLocalId);
  // The result callback's handler: the user information (kind 6) or the clip's bytes (kind 3).
  HRESULT OnServerCallback(int nResult, int nKind, IKWData* pData);

 protected:
  void ConnectOwnHandlers() override;
  void DisconnectOwnHandlers() override;

 private:
  using ServerCallback = CKWSafeDelegate1x3<CLogic4Audio>;

  CVoiceClipSteps Steps();

  CKWComPtr<ServerCallback> callback_;
};
