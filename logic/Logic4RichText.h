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
//   logic/Logic4RichTextCollect.cpp   notes collected from the client, drafts stored from the
//                                     editor, starting and restarting an upload
//   logic/Logic4RichTextDrafts.cpp    an edited draft made a complete record again
//   logic/Logic4RichTextTransfer.cpp  the transfer callback: pictures up, the HTML's picture
//                                     addresses, the send; pictures down, content, capacity
//   logic/Logic4RichTextTasks.cpp     the editor's upload task: its draft processed and stored
//
// Members, in order: the scaffolding's (logic base, module object, forwarding logic interface
// with its default object, provider delegate), the transfer callback (bound to OnTransferStep in
// Init) and the task owner. Every transfer the class starts is given the transfer callback; work
// for the logic loop and back is posted as bound tasks made with the Make*Task members, which
// hold the object while queued and do nothing once Uninit has run.
//
// Everything runs on the UI thread except the member functions that a bound task runs on the
// logic loop (HandDataTask, ReplacePicPathsWithUrls, RunModifyHandData); those touch only the
// private copies they are given and the store's picture files. Their results come back to the
// UI thread, which drops a result for a note whose local time changed meanwhile.
#pragma once

#include <vector>

#include "client/granite/IKWMsgPack.h"
#include "client/services/IKWCallback.h"
#include "core/async/KWBoundTask.h"
#include "core/async/KWSafeDelegate.h"
#include "logic/LogicClass.h"
#include "logic/LogicItemSteps.h"
#include "core/parts/RichTextParts.h"
#include "core/stored/ItemHelpers.h"
#include "client/com/KWGuid.h"

class CLogic4RichText : public CKWLogicClass<CLogic4RichText, 5> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1150");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1151");

  // HTML of more UTF-8 bytes than this goes out gzip-compressed.
  static constexpr size_t kPlainHtmlLimit = RichTextParts::kPlainHtmlLimit;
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

  // ---- IKWCollectionLogic: collecting and drafts (Logic4RichTextCollect.cpp) ----
  // Builds the note from a private copy of the data on the logic loop, then stores it on the UI
  // thread and starts its upload; the callback, when given, hears -2 {dwId} once the note is
  // stored and -3 when nothing was stored. S_OK at once.
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) override;
  // Stores the editor's draft as a local note (status 5). The drafts data's infCB and then the
  // callback hear -2 {dwId} (the callback with a copy of the Drafts), or -3 when the store took
  // nothing. S_OK.
  HRESULT OnDraftsHandled(IKWData* pDraftsData, IKWCallback* pCallback) override;
  // The record of a collected note: its pictures copied into the store, its summary, and its
  // content as HTML when a converter is registered. E_FAIL for null data.
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override;
  // Status 1 and the upload again, the capacity first when the store knows of no room. S_OK.
  HRESULT ReUpload(DWORD dwLocalId) override;

  // ---- IKWCollectionLogic: the editor's upload task (Logic4RichTextTasks.cpp) ----
  // Processes the task's draft on the logic loop when the stored note is still the one the task
  // saw; otherwise drops the task's new pictures, answers (-3, null) and ends the upload. S_OK.
  HRESULT OnUITaskComplete(IKWData* pTaskData, IKWCallback* pCallback) override;

  // ---- The transfer callback (Logic4RichTextTransfer.cpp) ----
  // (result, kind, data) of every transfer this class starts: 0 normally, 1 when the pictures of
  // fetched content could not be asked for, E_FAIL for null data.
  HRESULT OnTransferStep(int nErr, int nStep, IKWData* pData);
  // Logic loop: the local picture paths of the copy's HTML working copy become the pictures'
  // server addresses (with "0", the full size); then SendAfterPictures on the UI thread.
  void ReplacePicPathsWithUrls(IKWData* pItemCopy);
  // UI thread: stores the rewritten copy unless the note changed meanwhile, then sends it as an
  // add or a modify.
  void SendAfterPictures(IKWData* pItem);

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

  // Pictures taken into the store (RichTextParts.h).
  using StoredPictures = RichTextParts::StoredPictures;

  // ---- Collecting (Logic4RichTextCollect.cpp) ----
  // Logic loop: HandData, and the result posted to OnHandDataDone.
  void HandDataTask(IKWData* pClientData, IKWCallback* pCallback);
  // UI thread: stores the built note and starts its upload.
  void OnHandDataDone(HRESULT hr, IKWData* pItem, IKWCallback* pCallback);
  // The client's pictures copied into the store, in order; a picture the store cannot take is
  // left out. Nothing is made without Content.
  void HandEntryPics(IKWData* pClientData, StoredPictures* pStored);
  // The note record of a draft; E_FAIL for null data.
  HRESULT HandDraftsData(IKWData* pDraftsData, IKWData** ppItem);
  HRESULT MakeDraftSummary(IKWData* pDraftsData, IKWData** ppSummary);
  // The capacity has arrived: the pictures go up, or with no room the note gets status 9.
  void UploadAfterUserInfo(DWORD dwLocalId);
  // The pictures go up when the manager knows of room, else the capacity is asked for first
  // ({dwId}, and bHasDraft 1 for an edited draft).
  void StartUpload(DWORD dwLocalId, bool hasDraft);

  // ---- An edited draft (Logic4RichTextDrafts.cpp), on the logic loop ----
  // Makes the draft's originalUIAndTransData the complete record of the edit: new pictures
  // moved into the store, the page's images matched with the stored pictures, the HTML pointed
  // at the stored files and compressed, the summary brought up to date. E_FAIL for null drafts
  // or a zipped HTML that does not decode (nothing is moved then); S_OK, nothing changed,
  // without originalUIAndTransData.
  HRESULT ModifyHandData(IKWData* pDrafts);
  // The pictures of newImgList moved into the store; FALSE, nothing made, without that list.
  BOOL HandNewImages(IKWData* pDrafts, StoredPictures* pNew);
  // For every image of the page in order, the stored picture it is: `pMerged` (X) gets their
  // records once each; pictures moved here because no list knew them go to `pNew` when it is
  // made, else to `pMadeHere` (Y, Z). The drafts get kDraftPicNames.
  void MergeDraftImages(IKWData* pDrafts, StoredPictures* pNew, IKWArray* pMerged, StoredPictures* pMadeHere);
  void UpdateDraftSummary(IKWData* pDrafts, IKWArray* pMerged);
  // `pPlain` is the plain form of the drafts' HTML (TakeHtmlContent).
  void UpdateDraftContent(IKWData* pDrafts, IKWData* pPlain, const StoredPictures& added, IKWArray* pMerged);
  HRESULT MakeDraftTitleSummary(IKWData* pDrafts, IKWData** ppSummary);

  // ---- The editor's upload task (Logic4RichTextTasks.cpp) ----
  // Logic loop: ModifyHandData on the task's own copy of the record.
  void RunModifyHandData(IKWData* pTaskData, IKWCallback* pCallback);
  // UI thread: the processed draft becomes the stored note, unless it was edited or deleted.
  void AfterModifyHandData(HRESULT hr, IKWData* pTaskData, IKWCallback* pCallback);

  TransferCallback* Transfer() const { return transfer_.get(); }

 protected:
  // Steps of OnTransferStep (Logic4RichTextTransfer.cpp).
  void OnPicturesUploaded(IKWData* pItem);
  HRESULT OnContentFetched(IKWData* pContent);

  void ConnectOwnHandlers() override;
  void DisconnectOwnHandlers() override;

 private:
  CKWComPtr<TransferCallback> transfer_;
  CKWBoundTaskOwner<CLogic4RichText> m_tasks{this, static_cast<IKWExtension*>(this)};
};

// Helpers of the class's source files.
namespace logic4richtext {
// The server's rich-media records and the note's forms (RichTextParts.h).
using namespace RichTextParts::keys;
// The custom data of an upload: the note has local drafts.
constexpr char kHasDraft[] = "bHasDraft";
// In the task's own copy of a draft, beside allImgList: {PicName, PicRealPath} of each stored
// picture of the edit, PicName the name the page's image had in the draft.
constexpr char kDraftPicNames[] = "arrDraftPicNames";

using ItemTrees::EntryAt;
using ItemTrees::NewArray;
using ItemTrees::NewTree;
using ItemTrees::StoredItem;
using ItemTrees::SubArray;
using ItemTrees::SubTree;
using LogicSteps::HasFreeCapacity;
using LogicSteps::RefreshItem;
using LogicSteps::SetItemStatus;
// The manager's NotifyItemAdded for a rich-text item.
void NotifyItemAdded(DWORD lid, IKWData* item);
// The UploadFinish event to every listener.
using ::FireUploadFinish;
// Invoke (code, data) on the callback when there is one.
void Answer(IKWCallback* callback, int code, IKWData* data);
// A new tree {dwId = lid}.
CKWComPtr<IKWData> IdTree(DWORD lid);
// A deep copy, or null.
CKWComPtr<IKWData> CopyOf(IKWData* tree);
// Every key of `from` written into `into`; what `from` does not carry stays.
void MergeKeys(IKWData* from, IKWData* into);
// Deletes the files named by the PicRealPath of each entry.
void DeletePicFiles(IKWArray* pics);
using RichTextParts::ReplaceEverywhere;
}  // namespace logic4richtext
