// What the two voice-clip logics (voice clips, type 6, and high-quality clips, type 7) share:
// one code for building, sending, answering and decoding their items, told apart by the kind of
// clip, and the one logic class over it that both are made of. The class makes a CVoiceClipSteps
// for each call, naming itself (its logic base for the server, its outer logic interface for its
// own overrides) and its result callback.
//
// An item of either kind: Content {dwAudioTime (whole seconds), strFilePath (the store's copy in
// its Audio folder), dwCodec (voice clips only), bufAudioContent (the clip's bytes), strSTT,
// strNote}, RelatedFiles [the stored copy]. It is sent as "AddAudioCollectionMsgReq_body" {comm_info,
// summary {duration in ms}, content {data}} and accepted by "AddAudioCollectionMsgRsp_body" {cid,
// collect_time}.
#pragma once

#include "client/basalt/KWData.h"
#include "core/server/CollectLogicBase.h"
#include "core/server/CoreRequests.h"
#include "core/records/ItemRecord.h"
#include "core/async/KWSafeDelegate.h"
#include "logic/LogicClass.h"
#include "logic/LogicSourceInfo.h"
#include "public/IKWCollectionLogic.h"
#include "public/IKWLogicCallback.h"

struct VoiceClipKind {
  DWORD itemType;
  // The add command; its replies, and those of the voice clip's own add, are the class's.
  DWORD addCmd;
  // The suffix of a clip stored from the server.
  const char16_t* fileSuffix;
  // The client's codec value is kept in the item.
  bool keepsCodec;
  // Items decoded from the server get an empty Summary.
  bool makesSummary;
};

inline constexpr VoiceClipKind kVoiceClip{ItemType_Audio, TrovaryCmd::AddAudio, u".amr", true, false};
inline constexpr VoiceClipKind kHQVoiceClip{ItemType_HQAudio, TrovaryCmd::AddHQAudio, u".aac", false, true};

class CVoiceClipSteps {
 public:
  CVoiceClipSteps(const VoiceClipKind& kind, CKWCollectLogicBase& base, IKWCollectionLogic& logic,
                  IKWLogicCallback* callback)
      : kind_(kind), base_(base), logic_(logic), callback_(callback) {}

  // Builds (through the logic's HandData), stores and sends a new clip, or first reads the
  // capacity when the store is full. S_OK always.
  HRESULT CollectFromClient(IKWData* pClientData);
  // A new item from the client's {chat source, Content {dwAudioTime, strFilePath, dwCodec}}, its
  // clip copied into the store. E_FAIL for null data or data without Content; a clip that could
  // not be copied gives the item without Content.
  HRESULT HandData(IKWData* pClientData, IKWData** ppItem);
  // A new item from a list or summary record; E_FAIL for a null record. A record without
  // summary.audio_summary gives an item without the voice fields.
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem);
  // Decodes the record and stores the item as not new; S_OK always.
  HRESULT AddFromServer(IKWData* pServerRecord);
  // Puts the clip of an "audio_content" record into `pItem` (saved as a new file of the Audio
  // folder) and hands `pItem` out; E_FAIL without the record or the item. A record without bytes
  // leaves the item as it was.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pItem);
  // Sends a stored item again (status 1 first); S_OK always.
  HRESULT ReUpload(DWORD dwLocalId);
  // The content request of a stored item with a server id; its reply comes back as kind 3.
  HRESULT FetchDetail(DWORD dwLocalId);

  // The framed add request; E_FAIL and no packet for a null item or one without Content.
  HRESULT BuildAddBody(IKWData* pItem, IKWBuffer** ppPacket);
  // 1 when the add went out; else the item gets status 4 and 0.
  BOOL SendAddRequest(IKWData* pItem);
  // Takes the replies of the class's add commands (and frees their contexts).
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, int32_t retcode, IKWBuffer* body);
  void OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode);
  // After the capacity was read: the add goes out, or the item ends at status 9.
  void SendWhenCapacityFree(DWORD dwLocalId);
  // The result callback's handler: user information (kind 6) and content (kind 3). E_FAIL for
  // null data.
  HRESULT OnServerCallback(int nResult, int nKind, IKWData* pData);

  // A newer server record's duration, speech text and note on the stored item; E_FAIL when the
  // store does not have it. Nothing changes when the record's time is the stored one.
  static HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord);

 private:
  const VoiceClipKind& kind_;
  CKWCollectLogicBase& base_;
  IKWCollectionLogic& logic_;
  IKWLogicCallback* callback_;
};

// The logic class of one kind of clip; a class of it adds only its class ids.
template <class Derived, const VoiceClipKind& kKind>
class CKWVoiceClipLogic : public CKWLogicClass<Derived, kKind.itemType> {
 public:
  CKWVoiceClipLogic() { CreateSafeDelegate1x3(callback_, this); }
  ~CKWVoiceClipLogic() override { ReleaseSafeDelegate(callback_); }

  // ---- IKWCollectionLogic ----
  // Stores the clip and sends it, or first reads the capacity when the store is full; S_OK always.
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback*) override {
    return Steps().CollectFromClient(pClientData);
  }
  // Decodes the record and stores it as a synchronised clip; S_OK always.
  HRESULT AddFromServer(IKWData* pServerRecord, DWORD) override { return Steps().AddFromServer(pServerRecord); }
  // A newer record's duration, speech text and note; E_FAIL for an item the store lacks.
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) override {
    return CVoiceClipSteps::UpdateFromServer(dwLocalId, pServerRecord);
  }
  // The default object's new item with the author and source lines as title and source.
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override {
    return FillChatSourceInfo(this->Inner(), dwItemType, pChatData, ppItem);
  }
  // A new item from the client's data, its clip copied into the store; E_FAIL for null data or
  // data without Content.
  HRESULT HandData(IKWData* pClientData, IKWData** ppItem) override { return Steps().HandData(pClientData, ppItem); }
  // A new item from a list or summary record; E_FAIL for a null record.
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) override {
    return Steps().DecodeServerHead(pServerRecord, ppItem);
  }
  // The clip's bytes of an "audio_content" record into `pStoredItem`, handed out again.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override {
    return Steps().DecodeServerContent(pContent, ppOut, pStoredItem);
  }
  // Sends the item again; S_OK always.
  HRESULT ReUpload(DWORD dwLocalId) override { return Steps().ReUpload(dwLocalId); }
  // Asks for the clip's bytes; the answer comes back to OnServerCallback.
  HRESULT FetchDetail(DWORD dwLocalId) override { return Steps().FetchDetail(dwLocalId); }
  // A clip has no preview pictures.
  HRESULT DownloadPreviewPictures(DWORD) override { return S_OK; }

  // ---- CKWCollectLogicBase ----
  // Takes the replies of the clip's add (and of the voice clip's add); the others go on to the
  // core's table.
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode, IKWBuffer* body,
                            IKWData*) override {
    return Steps().OnCollectionCmdReply(cmd, context, retcode, body);
  }

  HRESULT BuildAddBody(IKWData* pItem, IKWBuffer** ppPacket) { return Steps().BuildAddBody(pItem, ppPacket); }
  BOOL SendAddRequest(IKWData* pItem) { return Steps().SendAddRequest(pItem); }
  void OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode) { Steps().OnAddReply(dwLocalId, body, retcode); }
  void SendWhenCapacityFree(DWORD dwLocalId) { Steps().SendWhenCapacityFree(dwLocalId); }
  // The result callback's handler: the user information (kind 6) or the clip's bytes (kind 3).
  HRESULT OnServerCallback(int nResult, int nKind, IKWData* pData) {
    return Steps().OnServerCallback(nResult, nKind, pData);
  }

 protected:
  void ConnectOwnHandlers() override { ConnectSafeHandler(callback_, &CKWVoiceClipLogic::OnServerCallback); }
  void DisconnectOwnHandlers() override { DisconnectSafeHandler(callback_); }

 private:
  using ServerCallback = CKWSafeDelegate1x3<CKWVoiceClipLogic>;

  CVoiceClipSteps Steps() {
    return CVoiceClipSteps(kKind, *this, *static_cast<IKWCollectionLogic*>(this), callback_.get());
  }

  CKWComPtr<ServerCallback> callback_;
};
