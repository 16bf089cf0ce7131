// The logic of high-quality audio clips (content type 7): the twin of the voice-clip logic
// (LogicVoiceShared.h holds the steps of both), without the client's codec value. A clip is sent
// as AddHQAudio (20019); the server may head its answer with either add command, and both are
// taken here. Clips from the server are stored as ".aac" files, and their items carry an empty
// Summary.
#pragma once

#include "core/KWSafeDelegate.h"
#include "logic/LogicClass.h"
#include "logic/LogicVoiceShared.h"
#include "module/ClassMap.h"

class CLogic4HQAudio : public CKWLogicClass<CLogic4HQAudio, ItemType_HQAudio> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1170");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1171");

  CLogic4HQAudio();
  ~CLogic4HQAudio() override;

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
  // An audio clip has no preview pictures.
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override;

  // ---- CKWCollectLogicBase ----
  // Takes the replies of its add (20019, or headed 20006); the others go on to the core's table.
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
  using ServerCallback = CKWSafeDelegate1x3<CLogic4HQAudio>;

  CVoiceClipSteps Steps();

  CKWComPtr<ServerCallback> callback_;
};
