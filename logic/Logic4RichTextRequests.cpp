#include <string>
#include <vector>

#include "client/basalt/KWGZip.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/RefreshKinds.h"
#include "core/server/CollectLogicBase.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/base/KWCoreLog.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/Logic4RichText.h"

using namespace logic4richtext;

namespace {

// The request bodies and the server's rich-media fields.
constexpr char kAddReqName[] = "AddRichMediaCollectionMsgReq_body";
constexpr char kModReqName[] = "ModCollectionMsgReq_body";
constexpr char kCommInfo[] = "comm_info";
constexpr char kCollection[] = "collection";
constexpr char kContent[] = "content";

// The Summary fields and the server fields they go to.
constexpr const char* kSummaryFields[][2] = {
    {ItemKey::strTitle, "title"},         {ItemKey::strSubTitle, "sub_title"},
    {ItemKey::strAbstract, "brief"},      {ItemKey::strOriginalUri, "original_uri"},
    {ItemKey::strPublisher, "publisher"},
};


// The server record of each picture, by the picture's place in PicInfos (null for a picture
// without CustomeData, which the server is not told of).
std::vector<CKWComPtr<IKWData>> ServerPicsByIndex(IKWArray* pics) {
  std::vector<CKWComPtr<IKWData>> records;
  for (size_t i = 0, n = pics ? pics->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWArray> one = NewArray();
    CKWComPtr<IKWArray> converted;
    CKWComPtr<IKWData> entry = EntryAt(pics, i);
    if (one && entry) one->AddData(entry);
    if (!one || !entry || FAILED(PicInfosToServerPicList(one, &converted))) converted = nullptr;
    records.push_back(EntryAt(converted, 0));
  }
  return records;
}

// One section holding one item.
void AddSection(IKWArray* sections, IKWData* item) {
  CKWComPtr<IKWData> section;
  CKWComPtr<IKWArray> items;
  if (FAILED(sections->AddNewData(&section)) || !section || FAILED(section->GetOrCreateArray(kItems, &items)) || !items)
    return;
  items->AddData(item);
}

HRESULT AddSegments(IKWData* content, const std::vector<CKWComPtr<IKWData>>& serverPics, IKWData* out) {
  CKWComPtr<IKWData> richMedia;
  CKWComPtr<IKWArray> sections;
  if (FAILED(out->GetOrCreateData(kRichMedia, &richMedia)) || !richMedia ||
      FAILED(richMedia->GetOrCreateArray(kSections, &sections)) || !sections)
    return E_OUTOFMEMORY;
  CKWComPtr<IKWArray> segments = SubArray(content, ItemKey::RichMedias);
  for (size_t i = 0, n = segments ? segments->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> segment = EntryAt(segments, i);
    CKWComPtr<IKWData> item = NewTree();
    if (!segment || !item) continue;
    const DWORD type = segment->GetDWord(ItemKey::RichMediaType, 0xFFFFFFFFu);
    if (type == RichMediaType_Text) {
      CKWComPtr<IKWData> parag;
      if (FAILED(item->GetOrCreateData(kParag, &parag)) || !parag) continue;
      CKWComPtr<IKWData> text = SubTree(segment, ItemKey::Content);
      parag->SetString(kParagContent, text ? text->GetString(ItemKey::strContent) : CKWStringW());
      item->SetDWord(kItemType, RichMediaType_Text);
      AddSection(sections, item);
    } else if (type == RichMediaType_Pic) {
      const DWORD index = segment->GetDWord(ItemKey::Content, 0xFFFFFFFFu);
      // A picture section without its picture would tell the server nothing.
      if (index >= serverPics.size() || !serverPics[index]) {
        TROVARY_LOG(kLogDetail, u"RichText项封包:图片段没有对应的图片,index = %u", index);
        continue;
      }
      item->SetDWord(kItemType, RichMediaType_Pic);
      item->SetData(kPicInfo, serverPics[index]);
      AddSection(sections, item);
    }
  }
  return S_OK;
}

CKWComPtr<IKWData> CustomDataOf(IKWData* item) {
  CKWComPtr<IKWData> custom = NewTree();
  if (!custom) return nullptr;
  custom->SetBool(kHasDraft, ItemRecord::HasDrafts(item));
  custom->SetTime64(RequestKey::uBaseLocalTime, item->GetTime64(ItemKey::u64LocalTime, 0));
  return custom;
}

DWORD AppIdOf(IKWData* item) { return item->GetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId); }

}  // namespace

HRESULT CLogic4RichText::BuildRichMediaBody(IKWData* pItem, IKWData** ppSummary, IKWData** ppContent) {
  if (!ppSummary || !ppContent) return E_POINTER;
  *ppSummary = nullptr;
  *ppContent = nullptr;
  if (!pItem) return E_FAIL;
  CKWComPtr<IKWData> content = SubTree(pItem, ItemKey::Content);
  const std::vector<CKWComPtr<IKWData>> serverPics = ServerPicsByIndex(SubArray(content, ItemKey::PicInfos));
  CKWComPtr<IKWArray> picList = NewArray();
  CKWComPtr<IKWData> summary = NewTree();
  CKWComPtr<IKWData> body = NewTree();
  if (!picList || !summary || !body) return E_OUTOFMEMORY;
  for (const CKWComPtr<IKWData>& record : serverPics)
    if (record) picList->AddData(record);

  summary->SetArray(kPicList, picList);
  if (CKWComPtr<IKWData> itemSummary = SubTree(pItem, ItemKey::Summary)) {
    for (const auto& field : kSummaryFields)
      if (itemSummary->HasField(field[0])) summary->SetString(field[1], itemSummary->GetString(field[0]));
  }
  const bool hasContentType = pItem->HasField(ItemKey::dwContentType);
  DWORD contentType = pItem->GetDWord(ItemKey::dwContentType, 0);

  if (!content || !content->GetBool(ItemKey::bIsHtml, false)) {
    if (FAILED(AddSegments(content, serverPics, body))) return E_OUTOFMEMORY;
  } else {
    // Without its working copy the note would go out empty and wipe the server's version.
    if (!content->HasField(ItemKey::strHtmlClone)) {
      TROVARY_LOG(kLogDetail, u"RichText项封包:HTML没有strHtmlClone,dwLocalId = %u", pItem->GetDWord(ItemKey::dwId, 0));
      return E_FAIL;
    }
    const std::string utf8 = content->GetString(ItemKey::strHtmlClone).ToUtf8();
    bool zipped = false;
    if (utf8.size() > kPlainHtmlLimit || pItem->GetDWord(ItemKey::dwCategory, 0) == ItemRecord::kCategoryZippedNote) {
      CGZipBuffer zip(-1, 0);
      if (zip.Zip(utf8.data(), utf8.size())) {
        body->SetBytes(kRawData, zip.GetData(), zip.GetSize());
        zipped = true;
      } else {
        TROVARY_LOG(kLogDetail, u"RichText项封包:压缩HTML失败,按原文发送");
      }
    }
    if (!zipped) body->SetBytes(kRawData, utf8.data(), utf8.size());
    body->SetArray(kPicList, picList);
    // The content type tells the server how to read raw_data, so it follows what was sent.
    if (zipped) {
      contentType = kContentTypeZippedHtml;
    } else if (contentType == kContentTypeZippedHtml) {
      contentType = kContentTypeHtml;
    }
    if (zipped) summary->SetDWord(kContentType, contentType);
  }
  if (hasContentType && !summary->HasField(kContentType)) summary->SetDWord(kContentType, contentType);
  *ppSummary = summary.Detach();
  *ppContent = body.Detach();
  return S_OK;
}

HRESULT CLogic4RichText::PackAddRichMediaReq(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  *ppPacket = nullptr;
  if (!pItem) return E_FAIL;
  CKWComPtr<IKWData> request = NewTree();
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> commInfo;
  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> content;
  if (!request || FAILED(request->GetOrCreateData(kAddReqName, &body)) || !body ||
      FAILED(ItemDataToCommInfo(pItem, &commInfo)) || !commInfo ||
      FAILED(BuildRichMediaBody(pItem, &summary, &content)))
    return E_FAIL;
  body->SetData(kCommInfo, commInfo);
  body->SetData(kSummary, summary);
  body->SetData(kContent, content);
  const int32_t appid = static_cast<int32_t>(AppIdOf(pItem));
  return PackRequest(TrovaryCmd::AddRichMedia, request, ppPacket, appid) == kServerPack_Ok && *ppPacket ? S_OK : E_FAIL;
}

HRESULT CLogic4RichText::PackModCollectionReq(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  *ppPacket = nullptr;
  if (!pItem) return E_FAIL;
  CKWComPtr<IKWData> request = NewTree();
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> key;
  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> content;
  if (!request || FAILED(request->GetOrCreateData(kModReqName, &body)) || !body ||
      FAILED(ItemDataToCollectionKey(pItem, &key)) || !key || FAILED(BuildRichMediaBody(pItem, &summary, &content)))
    return E_FAIL;
  CKWComPtr<IKWData> keySummary;
  CKWComPtr<IKWData> general;
  if (FAILED(key->GetOrCreateData(kSummary, &keySummary)) || !keySummary ||
      FAILED(body->GetOrCreateData(kContent, &general)) || !general)
    return E_OUTOFMEMORY;
  keySummary->SetData(kRichMediaSummary, summary);
  general->SetData(kRichMediaContent, content);
  body->SetData(kCollection, key);
  const int32_t appid = static_cast<int32_t>(AppIdOf(pItem));
  return PackRequest(TrovaryCmd::ModCollection, request, ppPacket, appid) == kServerPack_Ok && *ppPacket ? S_OK
                                                                                                         : E_FAIL;
}

BOOL CLogic4RichText::SendAdd(IKWData* pItem) {
  if (!pItem) return FALSE;
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  CKWComPtr<IKWBuffer> packet;
  if (FAILED(PackAddRichMediaReq(pItem, &packet)) || !packet) {
    TROVARY_LOG(kLogProgress, u"RichText项添加封包失败,dwLocalId = %u", lid);
    UploadFinish(lid, pItem->GetTime64(ItemKey::u64LocalTime, 0));
    return FALSE;
  }
  RequestContext context = NewRequestContext(lid);
  // A send that fails ends the upload itself; the context goes with this scope.
  if (SendCommand(packet, context, CustomDataOf(pItem))) return TRUE;
  TROVARY_LOG(kLogProgress, u"RichText项添加发包失败,dwLocalId = %u", lid);
  return FALSE;
}

BOOL CLogic4RichText::SendModify(IKWData* pItem) {
  if (!pItem) return FALSE;
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  if (!AllPicsHaveGuid(SubArray(SubTree(pItem, ItemKey::Content), ItemKey::PicInfos))) {
    SetItemStatus(lid, ItemStatus_ChangedSinceUpload);
    RefreshItem(lid, kRefreshStatus);
    return FALSE;
  }
  CKWComPtr<IKWBuffer> packet;
  if (SUCCEEDED(PackModCollectionReq(pItem, &packet)) && packet) {
    RequestContext context = NewRequestContext(lid);
    if (SendCommand(packet, context, CustomDataOf(pItem))) return TRUE;
    TROVARY_LOG(kLogProgress, u"ModifRichText项发包失败,dwLocalId = %u", lid);
  } else {
    // As a send that fails: whoever waits for the upload hears of its end.
    TROVARY_LOG(kLogProgress, u"ModifRichText项封包失败,dwLocalId = %u", lid);
    UploadFinish(lid, pItem->GetTime64(ItemKey::u64LocalTime, 0));
  }
  SetItemStatus(lid, ItemStatus_ChangedSinceUpload);
  RefreshItem(lid, kRefreshStatus);
  return FALSE;
}
