#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWGZip.h"
#include "client/basalt/KWStringTable.h"
#include "core/codes/RefreshKinds.h"
#include "core/text/EmojiTables.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWResources.h"
#include "core/records/RichMediaShared.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/Logic4RichText.h"

using namespace logic4richtext;

namespace {

constexpr const char* kSummaryFields[][2] = {
    {"title", ItemKey::strTitle},         {"sub_title", ItemKey::strSubTitle},
    {"brief", ItemKey::strAbstract},      {"original_uri", ItemKey::strOriginalUri},
    {"publisher", ItemKey::strPublisher},
};


// A new array with the stored picture paths of the entries.
CKWComPtr<IKWArray> PathsOf(IKWArray* pics) {
  CKWComPtr<IKWArray> paths = NewArray();
  for (size_t i = 0, n = pics ? pics->GetCount() : 0; paths && i < n; ++i) {
    CKWComPtr<IKWData> pic = EntryAt(pics, i);
    const CKWStringW path = pic ? pic->GetString(ItemKey::PicRealPath) : CKWStringW();
    if (!path.IsEmpty()) paths->AddString(path);
  }
  return paths;
}

bool HoldsString(IKWArray* array, const CKWStringW& value) {
  for (size_t i = 0, n = array ? array->GetCount() : 0; i < n; ++i)
    if (array->GetKind(i) == KWDataKind::String && array->GetString(i) == value) return true;
  return false;
}

// Queues for deletion at the store's teardown every path of `paths` that `kept` does not hold.
void QueueFilesToDelete(IKWArray* paths, IKWArray* kept) {
  for (size_t i = 0, n = paths ? paths->GetCount() : 0; i < n; ++i) {
    if (paths->GetKind(i) != KWDataKind::String) continue;
    const CKWStringW path = paths->GetString(i);
    if (!path.IsEmpty() && !HoldsString(kept, path)) GetCollectDataCenter()->AddFileToDelete(path);
  }
}

CKWStringW Utf8Text(const BYTE* data, size_t size) {
  return CKWStringW::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
}

CKWComPtr<IKWArray> PicInfosOf(IKWArray* picList) {
  CKWComPtr<IKWArray> pics;
  if (!picList || FAILED(ServerPicListToPicInfos(picList, &pics)) || !pics) pics = NewArray();
  return pics;
}

// Content of the sections: the text, its faces, the segments and the pictures they name.
void DecodeSections(IKWArray* sections, IKWData* out, IKWArray* pics) {
  const CKWStringW picText = KWLoadString(u"Trovary_PicDefultText", GetPlatformModuleName());
  CKWStringW text;
  bool hasFace = false;
  CKWComPtr<IKWArray> segments = NewArray();
  if (!segments) return;
  for (size_t s = 0, sn = sections->GetCount(); s < sn; ++s) {
    CKWComPtr<IKWArray> items = SubArray(EntryAt(sections, s), kItems);
    for (size_t i = 0, n = items ? items->GetCount() : 0; i < n; ++i) {
      CKWComPtr<IKWData> item = EntryAt(items, i);
      if (!item) continue;
      const DWORD type = item->GetDWord(kItemType, 0);
      CKWComPtr<IKWData> segment = NewTree();
      if (!segment) continue;
      if (type == RichMediaType_Text) {
        CKWComPtr<IKWData> parag = SubTree(item, kParag);
        const CKWStringW words = parag ? parag->GetString(kParagContent) : CKWStringW();
        const bool face = TextHasFace(words) != FALSE;
        CKWComPtr<IKWData> segmentText;
        if (FAILED(segment->GetOrCreateData(ItemKey::Content, &segmentText)) || !segmentText) continue;
        segmentText->SetString(ItemKey::strContent, words);
        segmentText->SetDWord(ItemKey::IsHasFace, face ? 1 : 0);
        segment->SetDWord(ItemKey::RichMediaType, RichMediaType_Text);
        segments->AddData(segment);
        text += words;
        hasFace = hasFace || face;
      } else if (type == RichMediaType_Pic) {
        CKWComPtr<IKWData> pic;
        // A picture item without its picture has nothing to show.
        if (FAILED(ServerPicToPicInfo(SubTree(item, kPicInfo), &pic)) || !pic) continue;
        pics->AddData(pic);
        segment->SetDWord(ItemKey::RichMediaType, RichMediaType_Pic);
        segment->SetDWord(ItemKey::Content, static_cast<DWORD>(pics->GetCount() - 1));
        segments->AddData(segment);
        text += picText;
      }
    }
  }
  out->SetString(ItemKey::Text, text);
  out->SetDWord(ItemKey::IsHasFace, hasFace ? 1 : 0);
  out->SetArray(ItemKey::RichMedias, segments);
  out->SetArray(ItemKey::PicInfos, pics);
}

void SetHtmlContent(IKWData* out, const CKWStringW& html, IKWArray* pics) {
  out->SetBool(ItemKey::bIsHtml, true);
  out->SetBool(ItemKey::bIsZip, false);
  out->SetString(ItemKey::strHtml, html);
  out->SetArray(ItemKey::PicInfos, pics);
}

}  // namespace

// ---- Records from a list ----

HRESULT CLogic4RichText::DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pServerRecord) {
    TROVARY_LOG(kLogProgress, u"RichText项server同步解头:参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  if (FAILED(CommInfoToItemData(ItemType_RichText, pServerRecord, &item)) || !item) return E_FAIL;

  CKWComPtr<IKWData> serverSummary = SubTree(pServerRecord, kSummary);
  CKWComPtr<IKWData> richSummary = SubTree(serverSummary, kRichMediaSummary);
  if (!serverSummary) {
    TROVARY_LOG(kLogProgress, u"Server-解Head: RichText 类型 summary 为空");
  } else if (!richSummary) {
    TROVARY_LOG(kLogProgress, u"Server-解Head: RichText 类型 rich_media_summary 为空");
  } else {
    CKWStringW source;
    CKWStringW title;
    GetRichMediaSrcAndTitle(item, richSummary, source, title);
    item->SetString(ItemKey::strTitle, title);
    item->SetDWord(ItemKey::dwContentType, richSummary->GetDWord(kContentType, kContentTypeSegments));

    CKWComPtr<IKWData> summary = NewTree();
    CKWComPtr<IKWArray> related = NewArray();
    CKWComPtr<IKWArray> toDown = NewArray();
    if (!summary || !related || !toDown) return E_OUTOFMEMORY;
    for (const auto& field : kSummaryFields) summary->SetString(field[1], richSummary->GetString(field[0]));
    summary->SetBool(ItemKey::bShowPublisher, true);
    CKWComPtr<IKWArray> picList = SubArray(richSummary, kPicList);
    CKWComPtr<IKWArray> pics;
    if (!picList) {
      TROVARY_LOG(kLogProgress, u"RichText项server同步解头:PicListArray 为空");
    } else if (SUCCEEDED(ServerPicListToPicInfos(picList, &pics)) && pics) {
      summary->SetArray(ItemKey::PicInfos, pics);
      if (pics->GetCount() > 0) summary->SetBool(ItemKey::bShowPic, true);
    }
    item->SetData(ItemKey::Summary, summary);
    item->SetArray(ItemKey::RelatedFiles, related);
    item->SetArray(ItemKey::ToDownFiles, toDown);
  }
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CLogic4RichText::AddFromServer(IKWData* pServerRecord, DWORD) {
  CKWComPtr<IKWData> item;
  if (SUCCEEDED(DecodeServerHead(pServerRecord, &item)) && item)
    GetCollectDataCenter()->AddItemToDc(ItemType_RichText, item, FALSE);
  return S_OK;
}

HRESULT CLogic4RichText::UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) {
  CKWComPtr<IKWData> stored = StoredItem(dwLocalId);
  if (!stored || !pServerRecord) return S_OK;
  const UINT64 modifyTime = pServerRecord->GetTime64(ServerKey::modify_time, 0);
  if (stored->GetTime64(ItemKey::u64ServerTime, 0) == modifyTime) return S_OK;
  CKWComPtr<IKWData> fresh;
  if (FAILED(DecodeServerHead(pServerRecord, &fresh)) || !fresh) return S_OK;
  CKWComPtr<IKWArray> newPics = SubArray(SubTree(fresh, ItemKey::Summary), ItemKey::PicInfos);
  CKWComPtr<IKWArray> oldPics = SubArray(SubTree(stored, ItemKey::Content), ItemKey::PicInfos);
  CKWComPtr<IKWData> drafts = SubTree(stored, ItemKey::Drafts);
  CKWCollectDataCenter* store = GetCollectDataCenter();
  DWORD target = 0;

  if (!drafts) {
    CKWComPtr<IKWArray> reused;
    CKWComPtr<IKWArray> left;
    CopyPicFilesByGuid(newPics, oldPics, FALSE, &reused, &left);
    CKWComPtr<IKWArray> oldFiles = SubArray(stored, ItemKey::RelatedFiles);
    CKWComPtr<IKWArray> kept = PathsOf(reused);
    stored->Remove(ItemKey::Content);
    MergeKeys(fresh, stored);
    if (reused) stored->SetArray(ItemKey::UpDateReuseFiles, reused);
    // The kept pictures stay the item's files until the new content takes them over; the files
    // of pictures the server no longer lists go when the store closes.
    if (kept) stored->SetArray(ItemKey::RelatedFiles, kept);
    QueueFilesToDelete(oldFiles, kept);
    QueueFilesToDelete(PathsOf(left), kept);
    store->SetItemData(dwLocalId, stored);
    store->UpdateItemState(dwLocalId, CKWStringW(), modifyTime, ItemStatus_None);
    RefreshItem(dwLocalId, kRefreshRowPosition);
    RefreshItem(dwLocalId, kRefreshRowAndContent);
    target = dwLocalId;
  } else {
    // The local edit is not on the server: the local item goes on as an item of its own, to be
    // added as new by its next upload, and the server's version comes in beside it.
    if (CKWComPtr<IKWData> original = SubTree(drafts, ItemKey::originalUIAndTransData)) {
      original->SetString(ItemKey::uuidId, u"");
      original->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
    }
    stored->SetString(ItemKey::uuidId, u"");
    stored->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
    store->SetItemData(dwLocalId, stored);

    // Copies, so that the local item keeps its own entries and files.
    CKWComPtr<IKWArray> oldCopies;
    if (!oldPics || FAILED(oldPics->Clone(&oldCopies))) oldCopies = nullptr;
    CKWComPtr<IKWArray> reused;
    CKWComPtr<IKWArray> left;
    CopyPicFilesByGuid(newPics, oldCopies, TRUE, &reused, &left);
    CKWComPtr<IKWData> added;
    if (SUCCEEDED(fresh->Clone(&added)) && added) {
      if (reused) added->SetArray(ItemKey::UpDateReuseFiles, reused);
      if (CKWComPtr<IKWArray> kept = PathsOf(reused)) added->SetArray(ItemKey::RelatedFiles, kept);
      if (SUCCEEDED(store->AddItemToDc(ItemType_RichText, added, FALSE))) {
        target = added->GetDWord(ItemKey::dwId, 0);
        NotifyItemAdded(target, added);
      }
    }
    // Copies that no item took are not left behind.
    if (!target) QueueFilesToDelete(PathsOf(reused), nullptr);
  }
  if (target) {
    IKWCollectionLogic* self = this;
    self->DownloadPreviewPictures(target);
    self->FetchDetail(target);
  }
  return S_OK;
}

// ---- Content ----

HRESULT CLogic4RichText::FetchDetail(DWORD dwLocalId) {
  CKWComPtr<IKWData> stored = StoredItem(dwLocalId);
  if (!stored) return S_OK;
  const DWORD appId = stored->GetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId);
  const DWORD contentType = stored->GetDWord(ItemKey::dwContentType, kContentTypeSegments);
  if (appId == ItemRecord::kClientAppId || contentType == kContentTypeSegments || contentType == kContentTypePictures)
    CKWCollectLogicBase::FetchDetail(dwLocalId, transfer_);
  else
    CKWCollectLogicBase::FetchCompatibleInfo(dwLocalId, transfer_);
  return S_OK;
}

HRESULT CLogic4RichText::DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) {
  if (!ppOut) return E_POINTER;
  *ppOut = nullptr;
  if (!pContent) return E_FAIL;
  CKWComPtr<IKWData> out = NewTree();
  CKWComPtr<IKWData> content;
  if (!out || FAILED(out->GetOrCreateData(ItemKey::Content, &content)) || !content) return E_OUTOFMEMORY;
  const DWORD contentType =
      pStoredItem ? pStoredItem->GetDWord(ItemKey::dwContentType, kContentTypeSegments) : kContentTypeSegments;

  CKWComPtr<IKWArray> pics;
  if (contentType == kContentTypeHtml || contentType == kContentTypeZippedHtml) {
    CKWComPtr<IKWBuffer> raw;
    if (FAILED(pContent->GetBuffer(kRawData, &raw))) raw = nullptr;
    const BYTE* data = raw ? raw->GetData() : nullptr;
    const size_t size = raw ? raw->GetSize() : 0;
    CKWStringW html;
    if (contentType == kContentTypeHtml) {
      html = Utf8Text(data, size);
    } else {
      CGUnzipBuffer unzip;
      if (size == 0 || !unzip.Unzip(data, size)) {
        TROVARY_LOG(kLogProgress, u"文件大小非法或解压文件内容失败。dwSize = %u", static_cast<DWORD>(size));
        return S_OK;
      }
      html = Utf8Text(unzip.GetData(), unzip.GetSize());
    }
    pics = PicInfosOf(SubArray(pContent, kPicList));
    if (!pics) return E_OUTOFMEMORY;
    SetHtmlContent(content, html, pics);
  } else {
    CKWComPtr<IKWArray> sections = SubArray(SubTree(pContent, kRichMedia), kSections);
    pics = NewArray();
    if (!sections) return S_OK;
    if (!pics) return E_OUTOFMEMORY;
    DecodeSections(sections, content, pics);
  }

  if (pStoredItem) {
    if (CKWComPtr<IKWArray> reused = SubArray(pStoredItem, ItemKey::UpDateReuseFiles)) {
      ReplacePicInfosByGuid(reused, pics);
      pStoredItem->Remove(ItemKey::UpDateReuseFiles);
    }
    CKWComPtr<IKWArray> related;
    CKWComPtr<IKWArray> toDown;
    pStoredItem->GetOrCreateArray(ItemKey::RelatedFiles, &related);
    pStoredItem->GetOrCreateArray(ItemKey::ToDownFiles, &toDown);
    BuildPicDownloadList(pics, related, toDown, kFullSize);
  }
  *ppOut = out.Detach();
  return S_OK;
}

// ---- Pictures that arrived ----

void CLogic4RichText::ApplyDownloadedPictures(IKWData* pItem, IKWArray* pFinished) {
  if (!pItem || !pFinished) return;
  CKWComPtr<IKWData> content = SubTree(pItem, ItemKey::Content);
  if (!content) return;
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  CKWComPtr<IKWArray> pics = SubArray(content, ItemKey::PicInfos);
  CKWComPtr<IKWArray> paths;
  if (pics && SUCCEEDED(ApplyDownloadedPics(pics, pFinished, &paths)) && paths) {
    CKWComPtr<IKWArray> related;
    if (SUCCEEDED(pItem->GetOrCreateArray(ItemKey::RelatedFiles, &related)) && related)
      for (size_t i = 0, n = paths->GetCount(); i < n; ++i) related->AddString(paths->GetString(i));
  }

  const DWORD contentType = pItem->GetDWord(ItemKey::dwContentType, kContentTypeSegments);
  if (contentType == kContentTypeSegments || contentType == kContentTypePictures) {
    CKWComPtr<IKWMsgPack> pack;
    if (pics && SUCCEEDED(MakeUIMessagePack(SubArray(content, ItemKey::RichMedias), pics, &pack)) && pack)
      content->SetInterface(ItemKey::iMsgPack, pack);
  } else if (pFinished->GetCount() > 0) {
    const bool zipped = content->GetBool(ItemKey::bIsZip, false);
    CKWStringW html = content->GetString(ItemKey::strHtml);
    if (zipped && FAILED(UnzipNoteHtml(content->GetString(ItemKey::strHtml), html))) {
      // Rewriting a page that does not decode would replace it by garbage.
      TROVARY_LOG(kLogDetail, u"CLogic4RichText::ApplyDownloadedPictures!解压HTML失败,dwLocalId = %u", lid);
    } else {
      int replaced = 0;
      for (size_t i = 0, n = pFinished->GetCount(); i < n; ++i) {
        CKWComPtr<IKWData> done = EntryAt(pFinished, i);
        if (!done || done->GetDWord(ItemKey::dwSize, 0xFFFFFFFFu) != kFullSize) continue;
        const CKWStringW url = done->GetString(ItemKey::strUrl);
        if (url.IsEmpty()) continue;
        const CKWStringW file = FS::ConvertToPureFile(done->GetString(ItemKey::strLocalPathToSave));
        replaced += html.Replace((url + u"0").c_str(), file.c_str());
      }
      CKWStringW written = html;
      if (replaced > 0 && (!zipped || SUCCEEDED(ZipNoteHtml(html, written))))
        content->SetString(ItemKey::strHtml, written);
    }
  }
  RefreshItem(lid, kRefreshContent);
}
