// The logic of locations (content type 8): a place collected from a chat (name, address,
// latitude, longitude and the chat's picture of it) is stored with a static map picture of the
// map service ("URL_Trovary_LumoMap") and sent as AddLocation (20008); places from the server
// arrive as list records, after which their map is fetched. Only the note of a place changes on
// the server later.
//
// An item: Content {strPathAbs (name), strPathDetail (address), ddLatitude, ddLongitude,
// ddAltitude, strNote, strImage (the map picture's file in the store)}, Summary {strTitle = name,
// strAbstract = address, strPublisher}, RelatedFiles [the picture], ToDownFiles [the map].
#pragma once

#include "core/async/KWSafeDelegate.h"
#include "logic/LogicClass.h"
#include "client/com/KWGuid.h"

class CLogic4Location : public CKWLogicClass<CLogic4Location, 8> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1180");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1181");

  // The map picture's size and zoom in the map service's address.
  static constexpr DWORD kMapHeight = 83;
  static constexpr DWORD kMapWidth = 109;
  static constexpr DWORD kMapZoom = 15;

  CLogic4Location();
  ~CLogic4Location() override;

  // The map service's address for the place, from the string table; empty without a template.
  static CKWStringW MapPictureUrl(double latitude, double longitude);

  // ---- IKWCollectionLogic ----
  // Stores the place and sends it, or first reads the capacity when the store is full; S_OK always.
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) override;
  // Decodes the record, stores it and fetches its map; S_OK always.
  HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) override;
  // A newer record's note; S_OK always.
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) override;
  // The default object's new item with the author and source lines as title and source.
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override;
  // A new item from the client's {chat source, Content}; E_FAIL for null data or data without
  // Content.
  HRESULT HandData(IKWData* pClientData, IKWData** ppItem) override;
  // A new item from a list or summary record; E_FAIL for a null record or one without
  // summary.location_summary.
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) override;
  // A place has no content beyond its record: S_OK, nothing changed.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override;
  // Sends the item again; S_OK always.
  HRESULT ReUpload(DWORD dwLocalId) override;
  // Nothing to fetch: S_OK, nothing sent.
  HRESULT FetchDetail(DWORD dwLocalId) override;

  // ---- CKWCollectLogicBase ----
  // Takes the AddLocation replies; every other reply goes on to the core's table.
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                            IKWBuffer* body, IKWData* head) override;

  // The framed AddLocation request; E_FAIL and no packet for a null item or one without Content.
  HRESULT BuildAddBody(IKWData* pItem, IKWBuffer** ppPacket);
  // 1 when the add went out; else the item gets status 4 and 0.
  BOOL SendAddRequest(IKWData* pItem);
  void OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode);
  // After the capacity was read: the add goes out, or the item ends at status 9.
  void SendWhenCapacityFree(DWORD dwLocalId);
  // The map arrived: the first download's file becomes the item's picture.
  void OnMapPictureSaved(IKWData* pItem, IKWArray* pToDownFiles);
  // The result callback's handler: the user information (kind 6) or the item's pictures (kind 2).
  // E_FAIL for null data.
  HRESULT OnServerCallback(int nResult, int nKind, IKWData* pData);

 protected:
  void ConnectOwnHandlers() override;
  void DisconnectOwnHandlers() override;

 private:
  using ServerCallback = CKWSafeDelegate1x3<CLogic4Location>;

  // A new file name in the store's Image folder for a map picture.
  static CKWStringW NewMapPicturePath();
  // [{strUrl = the place's map address, strLocalPathToSave = target, dwPicType 2}], or an empty
  // array without an address template.
  static HRESULT MapDownloadList(double latitude, double longitude, const CKWStringW& target, IKWArray** ppFiles);
  static CKWStringW Publisher();

  CKWComPtr<ServerCallback> callback_;
};
