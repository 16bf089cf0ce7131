// The link logic's side of the server data and of the detail: decoding link summaries, bare
// addresses taking the server's details over, the detail built from the summary, and the
// picture downloads with what they bring.
#include <string>

#include "core/codes/CallbackKinds.h"
#include "core/codes/RefreshKinds.h"
#include "core/records/CoverPicture.h"
#include "core/reports/DataReport.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ShowNames.h"
#include "core/text/UrlUtils.h"
#include "logic/Logic4Link.h"
#include "core/parts/LinkItemParts.h"
#include "logic/LogicItemSteps.h"
#include "core/text/FollowableUrl.h"

using namespace LinkKeys;

namespace {

using LogicSteps::AddRelatedFiles;
using LogicSteps::NewTree;
using LogicSteps::RefreshItem;
using LogicSteps::StoredItem;
using LogicSteps::SubArray;
using LogicSteps::SubTree;



// What a refresh from the server leaves as the stored item has it: its identity in the store,
// its place in the list and its folder, its state and unsent edits, and its files.
constexpr const char* kKeptKeys[] = {
    ItemKey::dwId,   ItemKey::u64LocalTime, ItemKey::dwFolderId,   ItemKey::Status,
    ItemKey::Drafts, ItemKey::RelatedFiles, ItemKey::dwAutoReUploadCount,
};

bool IsKeptKey(const std::string& key) {
  for (const char* kept : kKeptKeys)
    if (key == kept) return true;
  return false;
}

// Addresses from chats and from the server are only fetched when they are web or ftp addresses.
void DropUnfollowableDownloads(IKWData* item) {
  CKWComPtr<IKWArray> downloads = SubArray(item, ItemKey::ToDownFiles);
  for (size_t i = downloads ? downloads->GetCount() : 0; i > 0; --i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(downloads->GetData(i - 1, &entry)) || !entry) continue;
    const CKWStringW url = entry->GetString(ItemKey::strUrl);
    if (IsFollowableUrl(url)) continue;
    TROVARY_LOG(kLogProgress, u"Link项下载图片:地址不可访问,不下载,dwLocalID = %d,url = %s",
                item->GetDWord(ItemKey::dwId, 0), url.c_str());
    downloads->RemoveAt(i - 1);
  }
}

}  // namespace

// ---- Items from the server ----

HRESULT CLogic4Link::DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pServerRecord) {
    TROVARY_LOG(kLogProgress, u"Link项server同步解头:参数错误");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  if (FAILED(CommInfoToItemData(ItemType_Link, pServerRecord, &item)) || !item) return E_FAIL;

  const HRESULT decoded = LinkParts::DecodeServerSummary(pServerRecord, item);
  if (FAILED(decoded)) return decoded;
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CLogic4Link::DecodeServerContent(IKWData*, IKWData** ppOut, IKWData*) {
  if (ppOut) *ppOut = nullptr;
  return S_OK;
}

HRESULT CLogic4Link::AddFromServer(IKWData* pServerRecord, DWORD) {
  CKWComPtr<IKWCollectionLogic> self = Self();
  // E_FAIL: the record could not be read, and the manager keeps it whole.
  if (self && !LogicSteps::StoreServerRecord(*self, ItemType_Link, pServerRecord)) return E_FAIL;
  return S_OK;
}

HRESULT CLogic4Link::UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) {
  CKWComPtr<IKWData> stored = StoredItem(dwLocalId);
  if (!stored) return E_FAIL;
  if (!pServerRecord || pServerRecord->GetDWord(ServerKey::bid, ItemRecord::kBidClient) == ItemRecord::kBidPlaza)
    return S_OK;
  // Only a link collected as a bare address waits for the server's details.
  CKWComPtr<IKWData> content = SubTree(stored, ItemKey::Content);
  if (content && !content->GetBool(ItemKey::bIsOnlyUrl)) return S_OK;
  const UINT64 modifyTime = pServerRecord->GetTime64(ServerKey::modify_time, 0);
  if (ItemRecord::GetServerTime(stored) == modifyTime) return S_OK;
  CKWComPtr<IKWCollectionLogic> self = Self();
  CKWComPtr<IKWData> decoded;
  if (!self || FAILED(self->DecodeServerHead(pServerRecord, &decoded)) || !decoded) return S_OK;

  // The server's keys go into the stored record; what is the item's own here stays.
  for (size_t i = 0, n = decoded->GetCount(); i < n; ++i) {
    const std::string key = decoded->GetKeyAt(i);
    KWValue value;
    if (!IsKeptKey(key) && decoded->GetValue(key.c_str(), &value)) stored->SetValue(key.c_str(), value);
  }
  self->DownloadPreviewPictures(dwLocalId);
  BuildContentFromSummary(stored, FALSE);
  // The store's own copies of the ids and times follow the merged record.
  GetCollectDataCenter()->SetItemData(dwLocalId, stored);
  GetCollectDataCenter()->UpdateItemState(dwLocalId, CKWStringW(), modifyTime, ItemStatus_None);
  RefreshItem(dwLocalId, kRefreshRowPosition);
  return SUCCEEDED(StartItemDownloads(dwLocalId, preview_)) ? S_OK : E_FAIL;
}

// ---- The detail and the pictures ----

HRESULT CLogic4Link::BuildContentFromSummary(IKWData* pItem, BOOL bFull) {
  CKWComPtr<IKWData> summary = SubTree(pItem, ItemKey::Summary);
  CKWComPtr<IKWData> content = LinkParts::NewContentFromSummary(summary, bFull);
  if (!content) return E_FAIL;
  CKWComPtr<IKWArray> summaryPics = SubArray(summary, ItemKey::PicInfos);
  CKWComPtr<IKWArray> pics;
  if (!summaryPics || FAILED(AssignStorePathsToPics(summaryPics, &pics)) || !pics) {
    pics = nullptr;
    if (FAILED(Util::Data::CreateKWArray(&pics)) || !pics) return E_OUTOFMEMORY;
  }
  CKWComPtr<IKWArray> related;
  CKWComPtr<IKWArray> downloads;
  if (FAILED(pItem->GetOrCreateArray(ItemKey::RelatedFiles, &related)) ||
      FAILED(pItem->GetOrCreateArray(ItemKey::ToDownFiles, &downloads)))
    return E_OUTOFMEMORY;
  BuildPicDownloadList(pics, related, downloads, 0);
  content->SetArray(ItemKey::PicInfos, pics);
  pItem->SetData(ItemKey::Content, content);
  return S_OK;
}

HRESULT CLogic4Link::StartItemDownloads(DWORD dwLocalId, IKWLogicCallback* callback) {
  if (CKWComPtr<IKWData> item = StoredItem(dwLocalId)) DropUnfollowableDownloads(item);
  return CKWCollectLogicBase::DownloadItemPictures(dwLocalId, callback, TRUE);
}

HRESULT CLogic4Link::FetchDetail(DWORD dwLocalId) {
  CKWComPtr<IKWData> stored = StoredItem(dwLocalId);
  if (!stored) return E_FAIL;
  if (!SubTree(stored, ItemKey::Summary)) {
    // A link collected without content has nothing to show in detail.
    TROVARY_LOG(kLogProgress, u"向服务器获取详情失败--类型:Link dwLocalID = %d,原因摘要为空", dwLocalId);
    return E_FAIL;
  }
  // A bare address stays one until the server's details arrive.
  CKWComPtr<IKWData> oldContent = SubTree(stored, ItemKey::Content);
  const bool onlyUrl = oldContent && oldContent->GetBool(ItemKey::bIsOnlyUrl);
  if (FAILED(BuildContentFromSummary(stored, TRUE))) return E_FAIL;
  if (onlyUrl)
    if (CKWComPtr<IKWData> content = SubTree(stored, ItemKey::Content)) content->SetBool(ItemKey::bIsOnlyUrl, true);
  if (FAILED(StartItemDownloads(dwLocalId, transfer_))) {
    TROVARY_LOG(kLogProgress, u"向服务器获取详情失败--类型:Link dwLocalID = %d,原因发包失败", dwLocalId);
    return S_FALSE;
  }
  return S_OK;
}

HRESULT CLogic4Link::DownloadPreviewPictures(DWORD dwLocalId) {
  if (CKWComPtr<IKWCollectionLogic> self = Self()) self->DownloadPictures(dwLocalId, kPreviewSize);
  return S_OK;
}

HRESULT CLogic4Link::DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) {
  if (CKWComPtr<IKWData> item = StoredItem(dwLocalId)) {
    DropUnfollowableDownloads(item);
    CKWComPtr<IKWData> cover;
    CKWComPtr<IKWArray> pics = SubArray(SubTree(item, ItemKey::Summary), ItemKey::PicInfos);
    CKWComPtr<IKWData> custom;
    if (pics && SUCCEEDED(SelectCoverPicture(pics, &cover)) && cover &&
        (custom = SubTree(cover, ItemKey::CustomeData)) && !IsFollowableUrl(custom->GetString(ItemKey::strUrl))) {
      TROVARY_LOG(kLogProgress, u"Link项下载封面:地址不可访问,不下载,dwLocalID = %d,url = %s", dwLocalId,
                  custom->GetString(ItemKey::strUrl).c_str());
      return S_OK;
    }
  }
  return CKWCollectionLogicForwarding<IKWCollectionLogic>::DownloadPictures(dwLocalId, dwDownloadSize);
}

HRESULT CLogic4Link::OnPreviewStep(int nResult, int nStep, IKWData* pData) {
  if (!pData) return E_FAIL;
  if (nResult != 0 || nStep != kCallbackPicturesDownloaded) return S_OK;
  CKWComPtr<IKWArray> finished = SubArray(pData, ItemKey::ToDownFiles);
  OnPreviewPicturesDownloaded(pData, finished);
  return S_OK;
}

void CLogic4Link::OnPicturesDownloaded(IKWData* pItem, IKWArray* pFinished) {
  if (!pItem || !pFinished) {
    TROVARY_LOG(kLogProgress, u"link 类型下载图片完成，pDataIn 或者 pArrayIn参数为空");
    return;
  }
  CKWComPtr<IKWArray> saved;
  ApplyDownloadedPics(SubArray(SubTree(pItem, ItemKey::Content), ItemKey::PicInfos), pFinished, &saved);
  AddRelatedFiles(pItem, saved);
  RefreshItem(pItem->GetDWord(ItemKey::dwId, 0), kRefreshContent);
}

void CLogic4Link::OnPreviewPicturesDownloaded(IKWData* pItem, IKWArray* pFinished) {
  if (!pItem || !pFinished) {
    TROVARY_LOG(kLogProgress, u"link 类型下载图片完成，pDataIn 或者 pArrayIn参数为空");
    return;
  }
  for (const char* part : {ItemKey::Summary, ItemKey::Content}) {
    CKWComPtr<IKWArray> saved;
    ApplyDownloadedPics(SubArray(SubTree(pItem, part), ItemKey::PicInfos), pFinished, &saved);
    AddRelatedFiles(pItem, saved);
  }
  RefreshItem(pItem->GetDWord(ItemKey::dwId, 0), kRefreshRowAndContent);
}
