// The transfer callback of the rich-text logic: what happens when a step that the logic base
// ran for a note ends. Pictures up: an HTML note gets the pictures' server addresses written
// into its working copy on the logic loop (on a private copy of the note), then the note is sent
// on the UI thread, unless it was edited meanwhile. Pictures down: they go into the note. Content
// fetched: it is decoded into the note and its pictures are asked for. Capacity known: the
// upload goes on or the note is marked as over capacity.
#include "client/basalt/KWFileSystem.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/OpErrors.h"
#include "core/codes/RefreshKinds.h"
#include "core/codes/ReportResults.h"
#include "core/reports/DataReport.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/async/KWLoops.h"
#include "core/reports/OpErrorReport.h"
#include "core/records/RichMediaShared.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/Logic4RichText.h"

using namespace logic4richtext;

namespace {

constexpr char kErrCode[] = "dwErrCode";
constexpr char kIsCompatibleData[] = "IsCompatibleData";
constexpr char kHtmlContent[] = "html_content";

void ReportContent(int result) { CKWDataReport::GetInstance()->ReportGetContentResult(result); }

// A picture upload that failed: the note's status by the cause, and its end told.
void OnPicturesFailed(IKWData* data) {
  const DWORD lid = data->GetDWord(ItemKey::dwId, 0);
  const DWORD code = data->GetDWord(kErrCode, 0);
  CKWComPtr<IKWData> stored = StoredItem(lid);
  if (!stored) {
    if (data->GetBool(kHasDraft, false)) FireUploadFinish(lid);
    return;
  }
  if (ItemRecord::HasDrafts(stored)) {
    DWORD status =
        stored->GetString(ItemKey::uuidId).IsEmpty() ? ItemStatus_UploadFailed : ItemStatus_ChangedSinceUpload;
    if (code == kOpErrPictureMissing) status = ItemStatus_PictureUploadFailed;
    if (code == kOpErrStorageFull) status = ItemStatus_StorageFull;
    SetItemStatus(lid, status);
    FireUploadFinish(lid);
    RefreshItem(lid, kRefreshStatus);
    return;
  }
  SetItemStatus(lid, code == kOpErrPictureMissing ? ItemStatus_PictureUploadFailed : ItemStatus_UploadFailed);
  CKWDataReport* reports = CKWDataReport::GetInstance();
  if (code == kOpErrPictureMissing || code == kOpErrItemChanged || code == kPicUploadNotSent) {
    reports->ReportAddItemResult(ItemType_RichText, kReportNotSent);
  } else if (code == kPicUploadTransferFailed) {
    reports->ReportAddItemResult(ItemType_RichText, kReportTransferFailure);
  } else if (code == kPicUploadRefused) {
    reports->ReportAddItemResult(ItemType_RichText, kReportServerFailure);
  } else if (code == kOpErrStorageFull) {
    SetItemStatus(lid, ItemStatus_StorageFull);
  }
  RefreshItem(lid, kRefreshStatus);
}

// The note's picture records for the HTML of another application: its summary's pictures,
// still to be fetched.
CKWComPtr<IKWArray> PicturesToFetch(IKWArray* summaryPics) {
  CKWComPtr<IKWArray> pics = NewArray();
  for (size_t i = 0, n = summaryPics ? summaryPics->GetCount() : 0; pics && i < n; ++i) {
    CKWComPtr<IKWData> pic = CopyOf(EntryAt(summaryPics, i));
    if (!pic) continue;
    pic->SetString(ItemKey::PicRealPath, u"");
    pic->Remove(ItemKey::dwDownloadSize);
    pics->AddData(pic);
  }
  return pics;
}

}  // namespace

HRESULT CLogic4RichText::OnTransferStep(int nErr, int nStep, IKWData* pData) {
  if (!pData) return E_FAIL;
  if (nStep == kCallbackUserInfoFetched) {
    // Whatever the answer: with no capacity known the note is marked, else it goes on.
    const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
    if (CKWComPtr<IKWData> stored = StoredItem(lid)) {
      if (ItemRecord::HasDrafts(stored)) FireUploadFinish(lid);
      UploadAfterUserInfo(lid);
    } else if (pData->GetBool(kHasDraft, false)) {
      FireUploadFinish(lid);
    }
    return S_OK;
  }
  if (nErr == 0) {
    switch (nStep) {
      case kCallbackUploaded:
        OnPicturesUploaded(pData);
        break;
      case kCallbackPicturesDownloaded:
        ApplyDownloadedPictures(pData, SubArray(pData, ItemKey::ToDownFiles));
        ReportContent(kReportOk);
        break;
      case kCallbackContentFetched:
        return OnContentFetched(pData);
      default:
        break;
    }
  } else if (nErr == -1) {
    if (nStep == kCallbackUploaded) OnPicturesFailed(pData);
    if (nStep == kCallbackPicturesDownloaded) ReportContent(kReportTransferFailure);
  }
  return S_OK;
}

void CLogic4RichText::OnPicturesUploaded(IKWData* pItem) {
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  CKWComPtr<IKWData> content = SubTree(pItem, ItemKey::Content);
  CKWComPtr<IKWArray> pics = SubArray(content, ItemKey::PicInfos);
  CKWComPtr<IKWData> stored = StoredItem(lid);
  if (!stored) return;
  if (content && content->GetBool(ItemKey::bIsHtml, false) && pics && pics->GetCount() > 0) {
    // The stored note stays untouched off the UI thread: the logic loop rewrites a copy.
    CKWComPtr<IKWData> copy = CopyOf(stored);
    if (!copy) {
      UploadFinish(lid, stored->GetTime64(ItemKey::u64LocalTime, 0));
      return;
    }
    PostLogicTask(MakePtrTask(&CLogic4RichText::ReplacePicPathsWithUrls, copy.get()));
    return;
  }
  SendAfterPictures(stored);
}

void CLogic4RichText::ReplacePicPathsWithUrls(IKWData* pItemCopy) {
  if (!pItemCopy) return;
  RichTextParts::PutServerUrlsInHtmlClone(pItemCopy);
  PostMainTask(MakePtrTask(&CLogic4RichText::SendAfterPictures, pItemCopy));
}

void CLogic4RichText::SendAfterPictures(IKWData* pItem) {
  if (!pItem) return;
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  CKWComPtr<IKWData> stored = StoredItem(lid);
  if (!stored) {
    if (ItemRecord::HasDrafts(pItem)) FireUploadFinish(lid);
    return;
  }
  CKWCollectDataCenter* store = GetCollectDataCenter();
  if (stored.get() != pItem) {
    // The copy is of the note as it was: a newer edit must not be overwritten by it.
    if (stored->GetTime64(ItemKey::u64LocalTime, 0) != pItem->GetTime64(ItemKey::u64LocalTime, 0)) {
      TROVARY_LOG(kLogProgress, u"RichText项上传:图片上传期间项已修改,放弃发送,dwLocalId = %u", lid);
      FireUploadFinish(lid);
      return;
    }
    store->SetItemData(lid, pItem);
  }
  PrepareItemPicDownloads(pItem);
  pItem->SetModified(true);

  stored = StoredItem(lid);
  if (!stored) return;
  if (stored->GetString(ItemKey::uuidId).IsEmpty()) {
    if (!SendAdd(stored)) {
      if (ItemRecord::HasDrafts(stored)) FireUploadFinish(lid);
      CKWDataReport::GetInstance()->ReportAddItemResult(ItemType_RichText, kReportNotSent);
      TROVARY_LOG(kLogProgress, u"保存到服务器失败--类型:RichText,原因发包失败");
    }
  } else if (!SendModify(stored)) {
    CKWDataReport::GetInstance()->ReportModifyItemResult(kReportNotSent);
    FireUploadFinish(lid);
  }
}

HRESULT CLogic4RichText::OnContentFetched(IKWData* pContent) {
  const DWORD lid = pContent->GetDWord(ItemKey::dwId, 0);
  pContent->Remove(ItemKey::dwId);
  const bool compatible = pContent->GetBool(kIsCompatibleData, false);
  pContent->Remove(kIsCompatibleData);
  CKWComPtr<IKWData> stored = StoredItem(lid);
  if (!stored) return S_OK;
  CKWCollectDataCenter* store = GetCollectDataCenter();

  if (compatible) {
    const CKWStringW html = pContent->GetString(kHtmlContent);
    CKWComPtr<IKWArray> pics = PicturesToFetch(SubArray(SubTree(stored, ItemKey::Summary), ItemKey::PicInfos));
    CKWComPtr<IKWArray> related;
    CKWComPtr<IKWArray> toDown;
    if (!pics || FAILED(RichTextParts::SetCompatibleContent(stored, html, pics)) ||
        FAILED(stored->GetOrCreateArray(ItemKey::RelatedFiles, &related)) ||
        FAILED(stored->GetOrCreateArray(ItemKey::ToDownFiles, &toDown)))
      return E_OUTOFMEMORY;
    if (CKWComPtr<IKWArray> reused = SubArray(stored, ItemKey::UpDateReuseFiles)) {
      ReplacePicInfosByGuid(reused, pics);
      stored->Remove(ItemKey::UpDateReuseFiles);
    }
    BuildPicDownloadList(pics, related, toDown, kFullSize);
  } else {
    CKWComPtr<IKWData> richContent = SubTree(pContent, kRichMediaContent);
    CKWComPtr<IKWData> decoded;
    if (!richContent || FAILED(DecodeServerContent(richContent, &decoded, stored)) || !decoded) {
      ReportContent(kReportServerFailure);
      return S_OK;
    }
    MergeKeys(decoded, stored);
  }
  store->SetItemData(lid, stored);
  if (FAILED(CKWCollectLogicBase::DownloadItemPictures(lid, transfer_, FALSE))) return 1;
  return S_OK;
}
