// Notes that enter the collection. A collect from the client is built on the logic loop from a
// private copy of the client's data (its pictures copied into the store, its content turned
// into HTML when a converter is registered), stored on the UI thread and uploaded. A draft of
// the rich editor is stored at once as a local note (status 5) that the drafts manager uploads
// later. Also here: the start and the restart of a note's upload.
#include "client/basalt/KWFileSystem.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/RefreshKinds.h"
#include "core/server/CollectLogicBase.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/async/KWLoops.h"
#include "core/records/RichMediaShared.h"
#include "logic/Logic4RichText.h"

using namespace logic4richtext;

namespace {


// Keys of the drafts data and of the capacity request's custom data.
constexpr char kInfCB[] = "infCB";

}  // namespace

// ---- Collecting from the client ----

HRESULT CLogic4RichText::CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) {
  // The caller keeps its tree: the logic loop works on a copy of its own.
  CKWComPtr<IKWData> copy = CopyOf(pClientData);
  PostLogicTask(MakePtrPairTask(&CLogic4RichText::HandDataTask, copy.get(), pCallback));
  return S_OK;
}

void CLogic4RichText::HandDataTask(IKWData* pClientData, IKWCallback* pCallback) {
  CKWComPtr<IKWData> item;
  const HRESULT hr = HandData(pClientData, &item);
  PostMainTask(MakeIdPtrPairTask(&CLogic4RichText::OnHandDataDone, hr, item.get(), pCallback));
}

void CLogic4RichText::OnHandDataDone(HRESULT hr, IKWData* pItem, IKWCallback* pCallback) {
  if (FAILED(hr) || !pItem) {
    Answer(pCallback, kCallbackDropped, nullptr);
    return;
  }
  if (FAILED(GetCollectDataCenter()->AddItemToDc(ItemType_RichText, pItem, TRUE))) {
    TROVARY_LOG(kLogProgress, u"client 收藏失败 类型RichText,原因:存储未收下");
    Answer(pCallback, kCallbackDropped, nullptr);
    return;
  }
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  TROVARY_LOG(kLogProgress, u"client 收藏成功 类型RichText,dwLocalId = %d", lid);
  StartUpload(lid, false);
  NotifyItemAdded(lid, pItem);
  Answer(pCallback, kCallbackStored, IdTree(lid));
}

HRESULT CLogic4RichText::HandData(IKWData* pChatData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pChatData) {
    TROVARY_LOG(kLogProgress, u"RichText项添加:HandData使用参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  const HRESULT hr = FillSourceInfo(ItemType_RichText, pChatData, &item);
  if (FAILED(hr) || !item) return FAILED(hr) ? hr : E_FAIL;

  StoredPictures stored;
  HandEntryPics(pChatData, &stored);
  const HRESULT built = RichTextParts::BuildNoteRecord(pChatData, item, stored);
  if (FAILED(built)) return built;
  *ppItem = item.Detach();
  return S_OK;
}

void CLogic4RichText::HandEntryPics(IKWData* pClientData, StoredPictures* pStored) {
  RichTextParts::StoreClientPictures(
      pClientData,
      [](int chatType, DWORD chatFrameId, IKWData* entry, IKWData** pic, CKWStringW& path) {
        return HandEntryPic2UIPicData(chatType, chatFrameId, entry, pic, path, FALSE);
      },
      pStored);
}

// ---- Drafts of the editor ----

HRESULT CLogic4RichText::OnDraftsHandled(IKWData* pDraftsData, IKWCallback* pCallback) {
  CKWComPtr<IKWCallback> manager;
  if (!pDraftsData ||
      FAILED(pDraftsData->GetInterface(kInfCB, KW_IID(IKWCallback), reinterpret_cast<void**>(&manager))))
    manager = nullptr;
  CKWComPtr<IKWData> item;
  if (FAILED(HandDraftsData(pDraftsData, &item)) || !item) {
    Answer(manager, kCallbackDropped, nullptr);
    Answer(pCallback, kCallbackDropped, nullptr);
    return S_OK;
  }
  // A local draft from its first row on.
  ItemRecord::SetStatus(item, ItemStatus_DraftSaved);
  if (FAILED(GetCollectDataCenter()->AddItemToDc(ItemType_RichText, item, TRUE))) {
    TROVARY_LOG(kLogProgress, u"client 草稿处理失败 类型RichText,原因:存储未收下");
    Answer(manager, kCallbackDropped, nullptr);
    Answer(pCallback, kCallbackDropped, nullptr);
    return S_OK;
  }
  const DWORD lid = item->GetDWord(ItemKey::dwId, 0);
  TROVARY_LOG(kLogProgress, u"client 草稿处理完成 类型RichText,dwLocalId = %d", lid);
  CKWComPtr<IKWData> drafts = SubTree(item, ItemKey::Drafts);
  if (CKWComPtr<IKWData> original = SubTree(drafts, ItemKey::originalUIAndTransData))
    original->SetDWord(ItemKey::dwId, lid);
  Answer(manager, kCallbackStored, IdTree(lid));
  NotifyItemAdded(lid, item);
  if (pCallback) {
    CKWComPtr<IKWData> answer = IdTree(lid);
    CKWComPtr<IKWData> copy = CopyOf(drafts);
    if (answer && copy) answer->SetData(ItemKey::Drafts, copy);
    pCallback->Invoke(kCallbackStored, answer);
  }
  return S_OK;
}

HRESULT CLogic4RichText::HandDraftsData(IKWData* pDraftsData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pDraftsData) {
    TROVARY_LOG(kLogProgress, u"RichText项添加:HandDraftsData使用参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  const HRESULT hr = FillSourceInfo(ItemType_RichText, pDraftsData, &item);
  if (FAILED(hr) || !item) return FAILED(hr) ? hr : E_FAIL;
  CKWComPtr<IKWData> summary;
  if (SUCCEEDED(MakeDraftSummary(pDraftsData, &summary)) && summary) item->SetData(ItemKey::Summary, summary);
  item->SetDWord(ItemKey::dwContentType, kContentTypeHtml);
  // The store keeps a copy: the drafts manager goes on using its own tree.
  CKWComPtr<IKWData> drafts = CopyOf(SubTree(pDraftsData, ItemKey::Drafts));
  if (!drafts) drafts = NewTree();
  CKWComPtr<IKWData> original = CopyOf(item);
  if (!drafts || !original) return E_OUTOFMEMORY;
  drafts->SetData(ItemKey::originalUIAndTransData, original);
  item->SetData(ItemKey::Drafts, drafts);
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CLogic4RichText::MakeDraftSummary(IKWData* pDraftsData, IKWData** ppSummary) {
  if (!ppSummary) return E_POINTER;
  *ppSummary = nullptr;
  if (!pDraftsData) return E_FAIL;
  CKWComPtr<IKWData> summary = NewTree();
  if (!summary) return E_OUTOFMEMORY;
  summary->SetBool(ItemKey::bShowPic, true);
  for (const char* key : {ItemKey::strTitle, ItemKey::strSubTitle, ItemKey::strOriginalUri, ItemKey::strPublisher})
    summary->SetString(key, pDraftsData->GetString(key));
  if (!pDraftsData->GetString(ItemKey::strPublisher).IsEmpty()) summary->SetBool(ItemKey::bShowPublisher, true);
  *ppSummary = summary.Detach();
  return S_OK;
}

// ---- Starting an upload ----

HRESULT CLogic4RichText::ReUpload(DWORD dwLocalId) {
  SetItemStatus(dwLocalId, ItemStatus_Uploading);
  RefreshItem(dwLocalId, kRefreshStatus);
  StartUpload(dwLocalId, false);
  return S_OK;
}

void CLogic4RichText::StartUpload(DWORD dwLocalId, bool hasDraft) {
  if (HasFreeCapacity()) {
    CKWCollectLogicBase::UploadItemPictures(dwLocalId, transfer_);
    return;
  }
  CKWComPtr<IKWData> custom = IdTree(dwLocalId);
  if (custom && hasDraft) custom->SetBool(kHasDraft, true);
  CKWCollectLogicBase::FetchUserInfo(transfer_, custom);
}

void CLogic4RichText::UploadAfterUserInfo(DWORD dwLocalId) {
  if (HasFreeCapacity()) {
    CKWCollectLogicBase::UploadItemPictures(dwLocalId, transfer_);
    return;
  }
  SetItemStatus(dwLocalId, ItemStatus_StorageFull);
  RefreshItem(dwLocalId, kRefreshStatus);
}
