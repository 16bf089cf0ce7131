// The guide note of a new store: a local note that introduces the collection. It is never
// uploaded (it counts as on the server, status 3, without a server id), shows a picture and a
// publisher line in the list, and opens the guide page in the detail view.
#include "client/basalt/KWFileSystem.h"
#include "core/codes/StoreFileKinds.h"
#include "client/basalt/KWStringTable.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTimes.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWResources.h"
#include "logic/Logic4RichText.h"

using namespace logic4richtext;

namespace {

constexpr char16_t kGuidePicture[] = u"Misc\\Trovary\\GuideSummary.png";
// The day the guide note counts as collected.
constexpr int kGuideYear = 2013;
constexpr int kGuideMonth = 12;
constexpr int kGuideDay = 12;
constexpr int kGuideChatType = 1;
// AddFileIntoDc's kind of pictures.

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName()); }

// The store's copy of the guide picture; empty when the picture cannot be copied.
CKWStringW StoreGuidePicture() {
  const CKWStringW source = FS::ConvertToPureFile(GetResPathPrefix() + kGuidePicture);
  CKWStringW stored;
  if (source.IsEmpty() || FAILED(GetCollectDataCenter()->AddFileIntoDc(kStoreFileImage, source, stored))) {
    TROVARY_LOG(kLogDetail, u"CLogic4RichText::MakeGuideItem!引导图片复制失败");
    stored.Empty();
  }
  return stored;
}

}  // namespace

HRESULT CLogic4RichText::MakeGuideItem(IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  CKWComPtr<IKWData> item = NewTree();
  CKWComPtr<IKWData> status;
  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWArray> pics = NewArray();
  CKWComPtr<IKWArray> related = NewArray();
  if (!item || !pics || !related || FAILED(item->GetOrCreateData(ItemKey::Status, &status)) || !status)
    return E_OUTOFMEMORY;

  item->SetString(ItemKey::uuidId, u"");
  item->SetDWord(ItemKey::dwBid, ItemRecord::kBidClient);
  item->SetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId);
  item->SetDWord(ItemKey::dwFolderId, 0);
  item->SetDWord(ItemKey::dwItemType, ItemType_RichText);
  item->SetInt(ItemKey::nChatType, kGuideChatType);
  item->SetDWord(ItemKey::dwAuthorUin, 0);
  item->SetDWord(ItemKey::dwCategory, ItemRecord::kCategoryUntitled);
  status->SetDWord(ItemKey::dwStatus, ItemStatus_Synced);
  item->SetString(ItemKey::strAuthorUin, Text(u"Trovary_GuideAuthorUin"));
  item->SetString(ItemKey::strSrc, Text(u"Trovary_GuideSrc"));
  const uint64_t collected =
      static_cast<uint64_t>(SecondsToMs(static_cast<uint64_t>(MakeDayTime(kGuideYear, kGuideMonth, kGuideDay))));
  item->SetTime64(ItemKey::u64LocalTime, collected);
  item->SetTime64(ItemKey::u64ServerTime, collected);

  if (FAILED(item->GetOrCreateData(ItemKey::Summary, &summary)) || !summary) return E_OUTOFMEMORY;
  summary->SetString(ItemKey::strPublisher, Text(u"Trovary_GuidePublisher"));
  summary->SetString(ItemKey::strAbstract, Text(u"Trovary_GuideSunmmary"));
  summary->SetBool(ItemKey::bShowPic, true);
  summary->SetBool(ItemKey::bShowPublisher, true);
  const CKWStringW picture = StoreGuidePicture();
  CKWComPtr<IKWData> pic;
  if (FAILED(pics->AddNewData(&pic)) || !pic) return E_OUTOFMEMORY;
  pic->SetString(ItemKey::PicRealPath, picture);
  pic->SetString(ItemKey::PicName, picture);
  summary->SetArray(ItemKey::PicInfos, pics);

  if (FAILED(item->GetOrCreateData(ItemKey::Content, &content)) || !content) return E_OUTOFMEMORY;
  content->SetString(ItemKey::strHtmlUrl, Text(u"URL_NEW_GUIDE"));
  related->AddString(picture);
  item->SetArray(ItemKey::RelatedFiles, related);
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CLogic4RichText::AddGuideItem() {
  CKWComPtr<IKWData> item;
  if (FAILED(MakeGuideItem(&item)) || !item) return S_OK;
  DWORD lid = 0;
  if (SUCCEEDED(GetCollectDataCenter()->AddItemToDc(ItemType_RichText, item, TRUE)))
    lid = item->GetDWord(ItemKey::dwId, 0);
  NotifyItemAdded(lid, item);
  return S_OK;
}
