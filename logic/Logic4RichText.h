// The logic of rich-media items (content type 5): notes of text and pictures, web clips and other
// HTML. It decodes the server's records of such items, sends them with AddRichMedia (20009) and
// ModCollection (20012) and applies the replies, fetches their content, and stores the guide note
// of a new store. Text and pictures that the user collects reach the store through this class as
// notes, and notes written in the rich editor are kept as local drafts until they are uploaded.
//
// Where it lives:
//   logic/Logic4RichText.cpp          the object, its tasks, the source fields of a new note and
//                                     the plain HTML of a content or drafts tree
//   logic/Logic4RichTextRequests.cpp  the rich-media records and the add and modify requests
//   logic/Logic4RichTextDecode.cpp    records and contents from the server, fetching, pictures
//                                     downloaded into a note
//   logic/Logic4RichTextReplies.cpp   the add and modify replies
//   logic/Logic4RichTextGuide.cpp     the guide note
//   logic/Logic4RichTextStubs.cpp     collecting, drafts and the transfer steps, not built yet:
//                                     each answers E_NOTIMPL. Their own files replace it.
//
// Members, in order: the scaffolding's (logic base, module object, forwarding logic interface
// with its default object, provider delegate), the transfer callback (bound to OnTransferStep in
// Init) and the task owner. Every transfer the class starts is given the transfer callback; work
// for the logic loop and back is posted as bound tasks made with the Make*Task members, which
// hold the object while queued and do nothing once Uninit has run.
//
// Everything runs on the UI thread except the member functions that a bound task runs on the
// logic loop; those touch only the trees they are given.
#pragma once

#include "client/granite/IKWMsgPack.h"
#include "core/KWBoundTask.h"
#include "core/KWSafeDelegate.h"
#include "logic/LogicClass.h"
#include "module/ClassMap.h"

class CLogic4RichText : public CKWLogicClass<CLogic4RichText, 5> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1150");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1151");

  // HTML of more UTF-8 bytes than this goes out gzip-compressed.
  static constexpr size_t kPlainHtmlLimit = 204800;
  // The size class of the pictures fetched after an add, a modify or an update from the server.
  static constexpr DWORD kPreviewSize = 140;

  using TransferCallback = CKWSafeDelegate1x3<CLogic4RichText>;

  CLogic4RichText();
  ~CLogic4RichText() override;

  // ---- IKWCollectionLogic: the item model (Logic4RichText.cpp) ----
  // The default object's new item with the title, source line and folder of the data; the
  // default object's failure, and no item, when it made none.
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override;
  // The item's pictures in the preview size; what DownloadPictures answers.
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override;

  // ---- IKWCollectionLogic: from the server (Logic4RichTextDecode.cpp) ----
  // A new item from a list or summary record; E_FAIL for a null record. A record without its
  // rich-media summary gives an item with the common fields only.
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) override;
  // Decodes the record and stores it as a synchronised note; S_OK always.
  HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) override;
  // A newer server version of a stored note; a note with local drafts stays as a local item
  // beside the server's version. S_OK always.
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) override;
  // {Content} of a content record for the caller to merge into `pStoredItem`, whose
  // UpDateReuseFiles it consumes and whose downloads it plans. S_OK, with no tree, when nothing
  // could be decoded; E_FAIL for a null record.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override;
  // Asks for the note's content: the content command, or for the HTML of another application
  // the compatible-information command. S_OK.
  HRESULT FetchDetail(DWORD dwLocalId) override;

  // ---- IKWCollectionLogic: the guide note (Logic4RichTextGuide.cpp) ----
  // Stores the guide note and tells the manager; S_OK.
  HRESULT AddGuideItem() override;

  // ---- IKWCollectionLogic: collecting, drafts, upload steps (Logic4RichTextStubs.cpp) ----
  HRESULT OnUITaskComplete(IKWData* pTaskData, IKWCallback* pCallback) override;
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) override;
  HRESULT OnDraftsHandled(IKWData* pDraftsData, IKWCallback* pCallback) override;
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override;
  HRESULT ReUpload(DWORD dwLocalId) override;
  // The transfer callback's handler: (result, kind, data) of every transfer this class starts.
  HRESULT OnTransferStep(int nErr, int nStep, IKWData* pData);

  // ---- CKWCollectLogicBase (Logic4RichTextReplies.cpp) ----
  // Takes the AddRichMedia and ModCollection replies (and frees their contexts); every other
  // reply goes on to the core's table.
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode, IKWBuffer* body,
                            IKWData* head) override;
  void OnAddReply(DWORD dwLocalId, IKWData* customData, int32_t retcode, IKWBuffer* body);
  void OnModifyReply(DWORD dwLocalId, IKWData* customData, int32_t retcode, IKWBuffer* body);

  // ---- The item model (Logic4RichText.cpp) ----
  // The plain HTML of a content or drafts tree in a new tree {strHtml, bIsZip 0, bIsHtml 1}; a
  // plain source is left zipped. E_FAIL, the source as it was and nothing handed out, when the
  // source is null or its zipped HTML does not decode.
  HRESULT TakeHtmlContent(IKWData* pSource, IKWData** ppOut);
  // The display pack of a segmented note (RichMediaShared.h).
  HRESULT MakeUIMessagePack(IKWArray* pRichMedias, IKWArray* pPicInfos, IKWMsgPack** ppPack);

  // Bound tasks for PostLogicTask / PostMainTask: (p1, p2), (value, p1, p2), (p).
  template <class M, class P1, class P2>
  Relay::Task* MakePtrPairTask(M method, P1* first, P2* second) {
    return ::MakePtrPairTask(m_tasks, method, first, second);
  }
  template <class M, class V, class P1, class P2>
  Relay::Task* MakeIdPtrPairTask(M method, V value, P1* first, P2* second) {
    return ::MakeIdPtrPairTask(m_tasks, method, value, first, second);
  }
  template <class M, class P>
  Relay::Task* MakePtrTask(M method, P* pointer) {
    return ::MakePtrTask(m_tasks, method, pointer);
  }

  // ---- Requests (Logic4RichTextRequests.cpp) ----
  // The rich-media summary and content records of the item. E_FAIL for a null item, or for an
  // HTML note without the working copy its request is made from.
  HRESULT BuildRichMediaBody(IKWData* pItem, IKWData** ppSummary, IKWData** ppContent);
  // The framed AddRichMedia and ModCollection requests; E_FAIL and no packet when none was made.
  HRESULT PackAddRichMediaReq(IKWData* pItem, IKWBuffer** ppPacket);
  HRESULT PackModCollectionReq(IKWData* pItem, IKWBuffer** ppPacket);
  // 1 when the request went out; otherwise the upload has ended (UploadFinish) and 0. A modify
  // that cannot go out, or whose pictures are not all on the server, leaves status 6.
  BOOL SendAdd(IKWData* pItem);
  BOOL SendModify(IKWData* pItem);

  // ---- Pictures downloaded into a note (Logic4RichTextDecode.cpp) ----
  void ApplyDownloadedPictures(IKWData* pItem, IKWArray* pFinished);

  // ---- The guide note (Logic4RichTextGuide.cpp) ----
  HRESULT MakeGuideItem(IKWData** ppItem);

  TransferCallback* Transfer() const { return transfer_.get(); }

 protected:
  void ConnectOwnHandlers() override;
  void DisconnectOwnHandlers() override;

 private:
  CKWComPtr<TransferCallback> transfer_;
  CKWBoundTaskOwner<CLogic4RichText> m_tasks{this, static_cast<IKWExtension*>(this)};
};

// Helpers of the class's source files.
namespace logic4richtext {
CKWComPtr<IKWData> NewTree();
CKWComPtr<IKWArray> NewArray();
CKWComPtr<IKWData> SubTree(IKWData* data, const char* key);
CKWComPtr<IKWArray> SubArray(IKWData* data, const char* key);
CKWComPtr<IKWData> EntryAt(IKWArray* array, size_t index);
// The store's own tree of the item (changes to it are the stored item's), or null.
CKWComPtr<IKWData> StoredItem(DWORD lid);
void RefreshItem(DWORD lid, DWORD kind);
void NotifyItemAdded(DWORD lid, IKWData* item);
// The status alone; the server id and time stay as they are.
void SetItemStatus(DWORD lid, DWORD status);
// The UploadFinish event to every listener.
void FireUploadFinish(DWORD lid);
}  // namespace logic4richtext
