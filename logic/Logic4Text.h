// The logic of text items (content type 1): chat text kept as plain text with its faces. Text
// items come from the server (list and summary records) and from chat data (HandData); text
// that the user collects through the manager becomes a note with one text section, which the
// rich-text logic collects. The class sends AddText (20003) when an item is uploaded again and
// fetches an item's whole text on demand.
#pragma once

#include "core/async/KWSafeDelegate.h"
#include "logic/LogicClass.h"
#include "client/com/KWGuid.h"

class CLogic4Text : public CKWLogicClass<CLogic4Text, 1> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1110");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1111");

  // An abstract longer than this keeps its first kAbstractCutLength characters.
  static constexpr int kAbstractMaxLength = 250;
  static constexpr int kAbstractCutLength = 249;

  CLogic4Text();
  ~CLogic4Text() override;

  // ---- IKWCollectionLogic ----
  // Hands the text on as a note (type 5) with one text section; S_OK whatever became of it.
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) override;
  // Decodes the record and stores it as a synchronised text item; S_OK always.
  HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) override;
  // The default object's new item with the author and source lines as title and source.
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override;
  // A new text item from chat data; E_FAIL for null data.
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override;
  // A new item from a list or summary record; E_FAIL for a null record.
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) override;
  // {Content: {strContent, IsHasFace, iMsgPack}} from a "text_content" record, for the caller to
  // merge into the stored item (which must be given, and is not changed); E_FAIL without either.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override;
  // Sends the item again, first reading the capacity when the store is full; S_OK always.
  HRESULT ReUpload(DWORD dwLocalId) override;
  // Asks for the item's whole text; E_FAIL when the request did not go out.
  HRESULT FetchDetail(DWORD dwLocalId) override;

  // ---- CKWCollectLogicBase ----
  // Takes the AddText replies; every other reply goes on to the core's table.
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                            IKWBuffer* body, IKWData* head) override;

  // The transfer callback's handler: the user information came back (step 6), or the content
  // (step 3).
  HRESULT OnTransferStep(int nResult, int nStep, IKWData* pData);

  // The framed AddText request of the item; E_FAIL and no packet for a null item.
  HRESULT PackAddText(IKWData* pItem, IKWBuffer** ppPacket);
  // Sends AddText; 1 when it went out, else the item is marked failed (status 4) and 0.
  BOOL UploadText(IKWData* pItem);
  void OnAddTextReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode);
  // The upload held for the capacity goes on, or ends at status 9 when the store is still full.
  void ContinueUpload(DWORD dwLocalId);

 protected:
  void ConnectOwnHandlers() override;
  void DisconnectOwnHandlers() override;

 private:
  using TransferCallback = CKWSafeDelegate1x3<CLogic4Text>;

  CKWComPtr<TransferCallback> transfer_;
};
