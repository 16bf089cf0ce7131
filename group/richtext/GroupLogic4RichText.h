// The group logic of rich-text items (content type 5): notes of text, faces and pictures, and web
// pages held as HTML. A note collected from a chat is built on the logic loop (its pictures
// copied into the group store, its content turned into HTML by the converter), stored and shown
// on the UI thread, its pictures go up, the HTML's working copy is pointed at their server
// addresses on the logic loop, and the note goes out with Group_AddRichMedia (20109). Notes of
// the server's list are decoded from their rich-media summary, their content fetched on demand,
// and downloaded pictures put back into the page.
//
// Where it lives:
//   group/richtext/GroupLogic4RichText.cpp   the object, collecting, the transfer callback, the
//                                            add request and its reply, fetching
//   group/richtext/GroupRichMediaContent.cpp the note built from chat data and decoded from the
//                                            server, the add request's body, the pages' pictures
//
// Work for the other loop is posted as bound tasks that hold the object while queued and do
// nothing once Uninit has run; the transfer callback is locked and reaches nobody after Uninit.
#pragma once

#include "core/async/KWBoundTask.h"
#include "core/async/KWSafeDelegate.h"
#include "group/logic/GroupLogicClass.h"
#include "core/parts/RichTextParts.h"

class CGroupLogic4RichText : public CGroupLogicClass<CGroupLogic4RichText, 5> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1225");

  // The size class of a note's preview pictures.
  static constexpr DWORD kPreviewSize = 140;

  CGroupLogic4RichText();
  ~CGroupLogic4RichText() override;

  // ---- IKWGroupCollectionLogic ----
  // Builds the note on the logic loop, then stores it, uploads its pictures and tells the
  // window on the UI thread; `pExtra` is held until then. S_OK at once.
  HRESULT CollectFromClient(IKWData* pChatData, IUnknown* pExtra) override;
  // Decodes and stores the record, then fetches its cover picture; S_OK always.
  HRESULT AddFromServer(DWORD dwGroupId, IKWData* pRecord, DWORD dwParam) override;
  // S_OK, nothing done.
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pRecord) override;
  // The default item with the chat's title, source line and group.
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override;
  // The note of the chat data, its pictures copied into the group store; E_FAIL for null data.
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override;
  // A new item from a list record; E_FAIL for a null record.
  HRESULT DecodeServerHead(DWORD dwGroupId, IKWData* pRecord, IKWData** ppItem) override;
  // {Content} of a content record for the caller to merge into `pStoredItem`, whose picture
  // downloads it plans. S_OK, no tree, when nothing could be decoded; E_FAIL for null content.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override;
  // Status 1, then the pictures go up again; S_OK.
  HRESULT ReUpload(DWORD dwLocalId) override;
  // Asks for the note's content, or for another application's HTML its compatible form; S_OK.
  HRESULT FetchDetail(DWORD dwLocalId) override;
  // The queued downloads; S_OK.
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override;
  HRESULT Reserved() override { return S_OK; }

  // ---- CGroupCollectionNet ----
  // Takes the Group_AddRichMedia reply (and frees its context).
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                            IKWBuffer* body, IKWData* head) override;

  // The transfer callback's handler: pictures up (kind 1), down (2), content (3), a failed
  // upload. E_FAIL without data.
  HRESULT OnTransferDone(int nResult, int nKind, IKWData* pData);
  // The framed add request; E_FAIL and no packet when none was made.
  HRESULT BuildAddRichMediaRequest(IKWData* pItem, IKWBuffer** ppPacket);
  // 1 when the add request went out; else the upload has ended (GroupUploadFinish) and 0.
  BOOL SaveToServer(IKWData* pItem);
  // UI thread: the (rewritten) item becomes the stored one and goes out unless it has a server
  // id already.
  void SaveAfterUpload(IKWData* pItem);
  void OnAddRichMediaReply(DWORD dwLocalId, int32_t retcode, IKWBuffer* body);

  // Logic loop: HandData, and its result posted to OnHandDataDone.
  void HandDataTask(IKWData* pChatData, IUnknown* pExtra);
  // UI thread: stores the note, uploads its pictures and tells the window.
  void OnHandDataDone(HRESULT hr, IKWData* pItem, IUnknown* pExtra);
  // Logic loop: the working copy names the uploaded addresses; then SaveAfterUpload.
  void PutServerUrlsTask(IKWData* pItemCopy);

  // The client's pictures taken into the group store, in order.
  void StoreClientPictures(IKWData* pChatData, RichTextParts::StoredPictures* pStored);
  // The compatible HTML of another application as the item's Content over its summary's
  // pictures, their downloads planned.
  void DecodeCompatibleContent(IKWData* pReply, IKWData* pItem);
  // Finished downloads put into the note; the window hears change kind 3.
  void PutLocalFilesInHtml(IKWData* pItem, IKWArray* pFinished);

 protected:
  void ConnectOwnHandlers() override;
  void DisconnectOwnHandlers() override;

 private:
  using CompletionCallback = CKWSafeDelegate1x3<CGroupLogic4RichText>;

  CKWComPtr<IKWGroupCollectionLogic> Self();
  void OnPicturesUploaded(IKWData* pData);
  void OnUploadFailed(IKWData* pData);
  void OnContentFetched(IKWData* pData);

  CKWComPtr<CompletionCallback> m_transfer;
  CKWBoundTaskOwner<CGroupLogic4RichText> m_tasks{this, static_cast<IKWExtension*>(this)};
};
