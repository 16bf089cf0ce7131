// The logic of picture items (content type 3), whose server form is the gallery. Picture items
// come from the server's gallery records and from chat data (HandData); a picture that the user
// collects through the manager becomes a note with one picture, which the rich-text logic
// collects. The class sends AddGallery (20005) when an item is uploaded again, asks for the
// preview pictures (size 280) and, when an item is opened, for the full pictures.
//
// Where it lives:
//   logic/Logic4Pic.cpp        items from the client, from chat data and from the server
//   logic/Logic4PicUpload.cpp  uploading again, the AddGallery reply, the picture transfers
#pragma once

#include "client/granite/IKWMsgPack.h"
#include "core/async/KWSafeDelegate.h"
#include "logic/LogicClass.h"
#include "client/com/KWGuid.h"

class CLogic4Pic : public CKWLogicClass<CLogic4Pic, 3> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1130");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1131");

  // The size class of the list's preview pictures; 0 asks for the whole picture.
  static constexpr DWORD kPreviewSize = 280;
  static constexpr DWORD kFullSize = 0;

  CLogic4Pic();
  ~CLogic4Pic() override;

  // ---- IKWCollectionLogic ----
  // Hands the picture on as a note (type 5) with one picture: S_OK, S_FALSE when the manager
  // did not take it. Data without a picture collects nothing: E_FAIL, and the callback hears
  // that the work was dropped (-3).
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) override;
  // Decodes the record and stores it as a synchronised picture item; S_OK always.
  HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) override;
  // A new picture item from chat data, its picture copied into the store; E_FAIL without data,
  // without a picture or when the picture could not be stored.
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override;
  // A new item from a gallery record; E_FAIL for a null record. A record without its summary
  // still gives an item, with no pictures.
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) override;
  // Uploads the pictures and sends the item again, first reading the capacity when the store is
  // full; S_OK always.
  HRESULT ReUpload(DWORD dwLocalId) override;
  // Downloads the item's full pictures into new store files; S_OK always.
  HRESULT FetchDetail(DWORD dwLocalId) override;
  // The cover picture in the preview size; S_OK.
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override;

  // ---- CKWCollectLogicBase ----
  // Takes the AddGallery replies; every other reply goes on to the core's table.
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                            IKWBuffer* body, IKWData* head) override;

  // The transfer callback's handler: pictures uploaded (kind 1), downloaded (kind 2), the user
  // information answered (kind 6). E_FAIL without data.
  HRESULT OnTransferCallback(int nCode, int nKind, IKWData* pData);

  // The framed AddGallery request of the item; E_FAIL and no packet for a null item or one
  // without pictures.
  HRESULT BuildAddGalleryRequest(IKWData* pItem, IKWBuffer** ppPacket);
  // Sends AddGallery; 1 when it went out, else the item is marked failed (status 4) and 0.
  BOOL SendAddGallery(IKWData* pItem);
  void OnAddGalleryReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode);
  // Applies finished downloads to Content.PicInfos and rebuilds the item's message pack.
  void OnPicturesDownloaded(IKWData* pItem, IKWArray* pFinished);
  // The upload held for the capacity goes on, or ends at status 9 when the store is still full.
  void ContinueUpload(DWORD dwLocalId);

 protected:
  void ConnectOwnHandlers() override;
  void DisconnectOwnHandlers() override;

 private:
  using TransferCallback = CKWSafeDelegate1x3<CLogic4Pic>;

  // Starts the upload of the item's pictures; logs when it did not start.
  void UploadPictures(DWORD dwLocalId);

  CKWComPtr<TransferCallback> transfer_;
};

// Helpers of the two source files.
namespace logic4pic {
// A message pack holding every picture of the array in order; null when none could be made.
CKWComPtr<IKWMsgPack> PackOfPictures(IKWArray* pics, const char16_t* failureLog);
// Takes the addresses that may not be followed out of the pictures' CustomeData; the count.
size_t DropUnfollowableUrls(IKWArray* pics);
}  // namespace logic4pic
