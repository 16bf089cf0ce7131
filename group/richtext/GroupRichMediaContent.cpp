// A group note's content: built from chat data, the body of its add request, decoded from the
// server's records and contents, and its page's pictures put back after a download. The forms
// are the personal notes' (RichTextParts); the group store keeps the pictures.
#include "core/base/KWCoreLog.h"
#include "core/codes/ItemTypes.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "group/GroupCodes.h"
#include "group/logic/GroupLogicSteps.h"
#include "group/records/GroupItemRecords.h"
#include "group/richtext/GroupLogic4RichText.h"
#include "group/stored/GroupItemData.h"

using namespace RichTextParts::keys;

namespace {

using ItemTrees::NewArray;
using ItemTrees::NewTree;
using ItemTrees::SubArray;
using ItemTrees::SubTree;

constexpr char kAddRichMediaReqName[] = "Group_AddRichMediaCollectionMsgReq_body";
constexpr char kHtmlContent[] = "html_content";


}  // namespace

// ---- From the client ----

void CGroupLogic4RichText::StoreClientPictures(IKWData* pChatData, RichTextParts::StoredPictures* pStored) {
  // The walk over the chat's pictures is shared code; the callback supplies the group's own step,
  // which hands each entry to GroupPics and fills its picture record and path.
  RichTextParts::StoreClientPictures(
      pChatData,
      [](int chatType, DWORD chatFrameId, IKWData* entry, IKWData** pic, CKWStringW& path) {
        return GroupPics::HandEntryPic2UIPicData(chatType, chatFrameId, entry, pic, path, FALSE);
      },
      pStored);
}

HRESULT CGroupLogic4RichText::HandData(IKWData* pChatData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pChatData) {
    TROVARY_LOG(kLogProgress, u"RichText项添加:HandData使用参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  // Both a null Self() and a FillSourceInfo that yields nothing leave `item` null, so the one test
  // below covers both.
  if (CKWComPtr<IKWGroupCollectionLogic> self = Self()) self->FillSourceInfo(ItemType_RichText, pChatData, &item);
  if (!item) return E_FAIL;
  RichTextParts::StoredPictures stored;
  // The pictures are taken in first because BuildNoteRecord needs the finished `stored` list. If
  // it fails, its code is returned and *ppItem stays null.
  StoreClientPictures(pChatData, &stored);
  const HRESULT built = RichTextParts::BuildNoteRecord(pChatData, item, stored);
  if (FAILED(built)) return built;
  *ppItem = item.Detach();
  return S_OK;
}

// ---- The add request ----

HRESULT CGroupLogic4RichText::BuildAddRichMediaRequest(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  *ppPacket = nullptr;
  if (!pItem) return E_FAIL;
  CKWComPtr<IKWData> request;
  if (FAILED(RichTextParts::BuildAddRichMediaRequest(pItem, kAddRichMediaReqName, &request))) return E_FAIL;
  // PackRequest's outcome is judged by the packet alone: a null *ppPacket becomes E_FAIL. An item
  // without an app id goes out under kClientAppId.
  PackRequest(GroupCmd::AddRichMedia, pItem->GetDWord(ItemKey::dwGroupId, 0), request, ppPacket,
              pItem->GetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId));
  return *ppPacket ? S_OK : E_FAIL;
}

// ---- From the server ----

HRESULT CGroupLogic4RichText::DecodeServerHead(DWORD dwGroupId, IKWData* pRecord, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pRecord) {
    TROVARY_LOG(kLogProgress, u"RichText项server同步解头:参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  // The common fields create the item and the rich-media summary is then decoded into that same
  // item, so the order matters. A failure in either step hands out nothing.
  if (FAILED(GroupCommInfoToItemData(dwGroupId, ItemType_RichText, pRecord, &item)) || !item) return E_FAIL;
  const HRESULT decoded = RichTextParts::DecodeRichMediaSummary(pRecord, item);
  if (FAILED(decoded)) return decoded;
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CGroupLogic4RichText::DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) {
  if (!ppOut) return E_POINTER;
  *ppOut = nullptr;
  if (!pContent) return E_FAIL;
  CKWComPtr<IKWData> out = NewTree();
  CKWComPtr<IKWData> content;
  // `content` is a child of `out` and is filled in place, so detaching `out` at the end hands over
  // both.
  if (!out || FAILED(out->GetOrCreateData(ItemKey::Content, &content)) || !content) return E_OUTOFMEMORY;
  const DWORD contentType = pStoredItem ? pStoredItem->GetDWord(ItemKey::dwContentType, 0) : 0;
  CKWComPtr<IKWArray> pics;
  const HRESULT decoded = RichTextParts::DecodeRichMediaContent(pContent, contentType, content, &pics);
  // Only S_OK counts as decoded. Another success code, such as S_FALSE, is returned as S_OK with
  // *ppOut null, so callers must test the tree as well as the result.
  if (decoded != S_OK) return FAILED(decoded) ? decoded : S_OK;
  if (pStoredItem) {
    CKWComPtr<IKWArray> toDown;
    if (SUCCEEDED(pStoredItem->GetOrCreateArray(ItemKey::ToDownFiles, &toDown)) && toDown)
      BuildGroupPicDownloadList(pics, toDown, kFullSize);
  }
  *ppOut = out.Detach();
  return S_OK;
}

void CGroupLogic4RichText::DecodeCompatibleContent(IKWData* pReply, IKWData* pItem) {
  if (!pReply || !pItem) return;
  CKWComPtr<IKWArray> summaryPics = SubArray(SubTree(pItem, ItemKey::Summary), ItemKey::PicInfos);
  CKWComPtr<IKWData> existing = SubTree(pItem, ItemKey::Content);
  // Pictures already in Content are kept and the copies appended: one existing picture and two in
  // the summary give a list of three.
  CKWComPtr<IKWArray> pics = SubArray(existing, ItemKey::PicInfos);
  if (!pics) pics = NewArray();
  if (!pics) return;
  // Copies of the summary's pictures, to be fetched in full.
  for (size_t i = 0, n = summaryPics ? summaryPics->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> entry = ItemTrees::EntryAt(summaryPics, i);
    CKWComPtr<IKWData> copy;
    // Cloning keeps the edits below out of the summary's own entry. A missing entry or a failed
    // clone skips that picture only.
    if (!entry || FAILED(entry->Clone(&copy)) || !copy) continue;
    // The copy stands for the full-size picture, so it must not inherit the path and
    // dwDownloadSize recorded for the summary's one.
    copy->SetString(ItemKey::PicRealPath, u"");
    copy->Remove(ItemKey::dwDownloadSize);
    pics->AddData(copy);
  }
  // When the HTML cannot be set, no downloads are planned for it.
  if (FAILED(RichTextParts::SetCompatibleContent(pItem, pReply->GetString(kHtmlContent), pics))) return;
  CKWComPtr<IKWArray> related;
  CKWComPtr<IKWArray> toDown;
  // Called for its effect: the item has a RelatedFiles array from here on.
  pItem->GetOrCreateArray(ItemKey::RelatedFiles, &related);
  if (SUCCEEDED(pItem->GetOrCreateArray(ItemKey::ToDownFiles, &toDown)) && toDown)
    BuildGroupPicDownloadList(pics, toDown, kFullSize);
}

// ---- Pictures that arrived ----

void CGroupLogic4RichText::PutLocalFilesInHtml(IKWData* pItem, IKWArray* pFinished) {
  if (!pItem || !pFinished) return;
  RichTextParts::PutLocalFilesInNote(pItem, pFinished);
  // Sent after the note has been changed, so a window that reads the item on this notice finds the
  // local pictures in it.
  GroupLogicSteps::NotifyItemChanged(pItem->GetDWord(ItemKey::dwGroupId, 0), pItem->GetDWord(ItemKey::dwId, 0),
                                     GROUPCOLLECTION::eItemChange_ContentPics);
}
