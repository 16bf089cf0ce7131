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

// The segments over the stored pictures: a picture segment names its picture by its place in
// the client's list, so it is renumbered to the stored picture's place, and it goes when the
// store did not take its picture. Null without segments.
CKWComPtr<IKWArray> SegmentsOverStored(IKWArray* segments, const std::vector<int>& byClientIndex) {
  if (!segments) return nullptr;
  CKWComPtr<IKWArray> out = NewArray();
  for (size_t i = 0, n = segments->GetCount(); out && i < n; ++i) {
    CKWComPtr<IKWData> segment = CopyOf(EntryAt(segments, i));
    if (!segment) continue;
    if (segment->GetDWord(ItemKey::RichMediaType, 0xFFFFFFFFu) == RichMediaType_Pic) {
      const DWORD index = segment->GetDWord(ItemKey::Content, 0xFFFFFFFFu);
      const int stored = index < byClientIndex.size() ? byClientIndex[index] : -1;
      if (stored < 0) continue;
      segment->SetDWord(ItemKey::Content, static_cast<DWORD>(stored));
    }
    out->AddData(segment);
  }
  return out;
}

// The HTML of the pack from the registered converter; false without a converter or an answer.
bool ConvertToHtml(IKWMsgPack* pack, CKWStringW& html) {
  if (!pack) return false;
  CKWComPtr<IKWRichText2WebFmtConvert> converter;
  if (!CreateRichText2WebFmtConvert(&converter) || !converter) return false;
  CKWComPtr<IKWData> in = NewTree();
  CKWComPtr<IKWData> out;
  if (!in) return false;
  in->SetInterface(ItemKey::iMsgPack, pack);
  if (FAILED(converter->Convert(in, &out)) || !out || !out->HasField(ItemKey::strHtml)) return false;
  html = out->GetString(ItemKey::strHtml);
  return true;
}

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
  CKWComPtr<IKWArray> pics = stored.pics ? stored.pics : NewArray();
  CKWComPtr<IKWArray> paths = stored.paths ? stored.paths : NewArray();
  CKWComPtr<IKWArray> summaryPics;
  if (!pics || !paths || FAILED(pics->Clone(&summaryPics)) || !summaryPics) return E_OUTOFMEMORY;
  CKWComPtr<IKWData> summary;
  BuildRichMediaSummary(pChatData, summaryPics, &summary);

  CKWComPtr<IKWData> content;
  if (CKWComPtr<IKWData> client = SubTree(pChatData, ItemKey::Content)) {
    const CKWStringW text = client->GetString(ItemKey::Text);
    content = CopyOf(client);
    if (!content) return E_OUTOFMEMORY;
    content->SetArray(ItemKey::PicInfos, pics);
    DWORD contentType = 0;
    if (!content->GetBool(ItemKey::bIsHtml, false)) {
      contentType = text.IsEmpty() ? kContentTypePictures : kContentTypeSegments;
      CKWComPtr<IKWArray> segments = SegmentsOverStored(SubArray(client, ItemKey::RichMedias), stored.byClientIndex);
      if (segments) content->SetArray(ItemKey::RichMedias, segments);
      CKWComPtr<IKWMsgPack> pack;
      if (FAILED(MakeUIMessagePack(segments, pics, &pack))) pack = nullptr;
      CKWStringW html;
      if (ConvertToHtml(pack, html)) {
        contentType = kContentTypeHtml;
        content->SetBool(ItemKey::bIsZip, false);
        content->SetString(ItemKey::strHtml, html);
        content->SetBool(ItemKey::bIsHtml, true);
        content->Remove(ItemKey::RichMedias);
        content->SetString(ItemKey::strHtmlClone, html);
      } else if (pack) {
        // Without a converter the note stays segmented; the list and the views show its pack.
        content->SetInterface(ItemKey::iMsgPack, pack);
      }
    } else {
      // The page names the client's files; from now on it names the stored copies.
      CKWStringW html = content->GetString(ItemKey::strHtml);
      for (size_t i = 0; i < stored.Count(); ++i)
        ReplaceEverywhere(html, stored.sources[i], FS::ConvertToPureFile(paths->GetString(i)));
      content->SetString(ItemKey::strHtmlClone, html);
      CKWStringW zipped;
      if (item->GetDWord(ItemKey::dwCategory, 0) == ItemRecord::kCategoryZippedNote &&
          SUCCEEDED(ZipNoteHtml(html, zipped))) {
        contentType = kContentTypeZippedHtml;
        content->SetBool(ItemKey::bIsZip, true);
        content->SetString(ItemKey::strHtml, zipped);
      } else {
        contentType = kContentTypeHtml;
        content->SetBool(ItemKey::bIsZip, false);
        content->SetString(ItemKey::strHtml, html);
      }
      // Only the files that the store holds a copy of go: the page of a picture that could not
      // be copied still names its file.
      for (const CKWStringW& source : stored.sources)
        if (!source.IsEmpty()) FS::DeleteFileW(source);
    }
    item->SetDWord(ItemKey::dwContentType, contentType);
  }
  item->SetArray(ItemKey::RelatedFiles, paths);
  if (summary) item->SetData(ItemKey::Summary, summary);
  if (content) item->SetData(ItemKey::Content, content);
  *ppItem = item.Detach();
  return S_OK;
}

void CLogic4RichText::HandEntryPics(IKWData* pClientData, StoredPictures* pStored) {
  if (!pStored) return;
  *pStored = StoredPictures();
  CKWComPtr<IKWData> content = SubTree(pClientData, ItemKey::Content);
  if (!content) return;
  const int chatType = pClientData->GetInt(ItemKey::nChatType, -1);
  const DWORD chatFrameId = pClientData->GetDWord(ItemKey::dwChatFrameId, 0);
  pStored->pics = NewArray();
  pStored->paths = NewArray();
  CKWComPtr<IKWArray> clientPics = SubArray(content, ItemKey::PicInfos);
  if (!clientPics) {
    TROVARY_LOG(kLogProgress, u"RichText项添加--HandData:图片array为空");
    return;
  }
  for (size_t i = 0, n = clientPics->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> entry = EntryAt(clientPics, i);
    CKWComPtr<IKWData> pic;
    CKWStringW path;
    int index = -1;
    if (entry && SUCCEEDED(HandEntryPic2UIPicData(chatType, chatFrameId, entry, &pic, path, FALSE)) && pic &&
        pStored->IsMade()) {
      index = static_cast<int>(pStored->Count());
      pStored->Add(pic, path, entry->GetString(ItemKey::PicName));
    }
    pStored->byClientIndex.push_back(index);
  }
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
