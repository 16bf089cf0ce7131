// Places from the server: decoding their records, storing them, later notes, and the map picture.
#include "client/basalt/CFmtString.h"
#include "core/codes/ItemForms.h"
#include "client/basalt/KWStringTable.h"
#include "core/codes/RefreshKinds.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ShowNames.h"
#include "logic/Logic4Location.h"
#include "logic/LogicItemSteps.h"

using namespace LogicSteps;

namespace {

constexpr char kSummary[] = "summary";
constexpr char kLocationSummary[] = "location_summary";
constexpr char kLatitude[] = "latitude";
constexpr char kLongitude[] = "longitude";
constexpr char kAltitude[] = "altitude";
constexpr char kAddress[] = "address";

// Pictures of this class are downloaded only when their file is not there yet.
constexpr BOOL kSkipExisting = TRUE;

// Both callers test only the innermost tree, so a record without summary and one without
// location_summary look the same to them: null.
CKWComPtr<IKWData> LocationSummaryOf(IKWData* record) {
  return SubTree(SubTree(record, kSummary), kLocationSummary);
}

}  // namespace

// Used for client items and server items alike, so both show the same publisher. The text is
// copied into the item's Summary when the item is made.
CKWStringW CLogic4Location::Publisher() { return KWLoadString(u"Trovary_LocationPublisher", u"platform"); }

CKWStringW CLogic4Location::NewMapPicturePath() {
  CKWStringW path;
  NewStoreImagePath(u"XXX.png", path);
  return path;
}

// One order of the coordinates for every item, however it came: the same place always gets the
// same map.
CKWStringW CLogic4Location::MapPictureUrl(double latitude, double longitude) {
  // An empty template gives an empty address, which MapDownloadList takes as the sign to add no
  // entry.
  const CKWStringW format = KWLoadString(u"URL_Trovary_LumoMap", u"platform");
  if (format.IsEmpty()) return CKWStringW();
  CFmtString fmt;
  fmt.PropertyDWord(u"High", kMapHeight);
  fmt.PropertyDWord(u"Wide", kMapWidth);
  // X carries the latitude and Y the longitude, so the template has to be written for that order.
  // With %lf a latitude of 39.9 goes in as 39.900000, always with six decimals.
  fmt.Property(u"X", u"%lf", latitude);
  fmt.Property(u"Y", u"%lf", longitude);
  fmt.PropertyDWord(u"Zoom", kMapZoom);
  return fmt.DoFormat(format);
}

HRESULT CLogic4Location::MapDownloadList(double latitude, double longitude, const CKWStringW& target,
                                         IKWArray** ppFiles) {
  // The result is a list with one entry or none. Callers should take an empty list as normal and
  // only a failure code as an error.
  if (!ppFiles) return E_POINTER;
  *ppFiles = nullptr;
  CKWComPtr<IKWArray> files;
  if (FAILED(Util::Data::CreateKWArray(&files)) || !files) return E_OUTOFMEMORY;
  const CKWStringW url = MapPictureUrl(latitude, longitude);
  if (url.IsEmpty()) {
    // Nothing to fetch: an entry without address would be asked for again and again.
    TROVARY_LOG(kLogDetail, u"CLogic4Location::MapDownloadList!no map address");
  } else {
    CKWComPtr<IKWData> entry;
    // The entry already belongs to files when it is handed back, so setting its fields below is
    // enough and it is not added again.
    if (FAILED(files->AddNewData(&entry)) || !entry) return E_OUTOFMEMORY;
    entry->SetString(ItemKey::strUrl, url);
    entry->SetString(ItemKey::strLocalPathToSave, target);
    entry->SetDWord(ItemKey::dwPicType, kPicTypeFixedUrl);
  }
  *ppFiles = files.Detach();
  return S_OK;
}

HRESULT CLogic4Location::DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pServerRecord) {
    TROVARY_LOG(kLogProgress, u"地理位置项server同步解头:参数错误");
    return E_FAIL;
  }
  // Checked before the item is made: a record without its place fails as a whole.
  // CLogic4Pic::DecodeServerHead differs here and gives an item with no pictures.
  CKWComPtr<IKWData> place = LocationSummaryOf(pServerRecord);
  if (!place) {
    TROVARY_LOG(kLogProgress, u"地理位置项server同步解头:Summary为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  if (FAILED(CommInfoToItemData(ItemType_Location, pServerRecord, &item)) || !item) return E_FAIL;
  CKWStringW title;
  // This title names the author and is built from the chat fields that CommInfoToItemData put into
  // the item, so it must come after that call. The name of the place goes into Summary.strTitle
  // instead. A missing chat type is passed as -1, which keeps it apart from a type 0.
  GetAuthorShowName(title, item->GetInt(ItemKey::nChatType, -1), item->GetDWord(ItemKey::dwChatFrameId, 0),
                    item->GetDWord(ItemKey::dwAuthorUin, 0));
  item->SetString(ItemKey::strTitle, title);

  const CKWStringW name = place->GetString(ServerKey::name);
  const CKWStringW address = place->GetString(kAddress);
  // Coordinates missing from the record are stored as 0.0 and also used as such in the map
  // address.
  const double latitude = place->GetDouble(kLatitude, 0.0);
  const double longitude = place->GetDouble(kLongitude, 0.0);
  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> content;
  if (FAILED(item->GetOrCreateData(ItemKey::Summary, &summary)) || !summary ||
      FAILED(item->GetOrCreateData(ItemKey::Content, &content)) || !content)
    return E_OUTOFMEMORY;
  summary->SetString(ItemKey::strTitle, name);
  summary->SetString(ItemKey::strAbstract, address);
  summary->SetString(ItemKey::strPublisher, Publisher());
  // BuildAddBody reads name, address and coordinates back from these Content fields when the item
  // is sent again, so the keys must stay the same in both places.
  content->SetString(ItemKey::strPathAbs, name);
  content->SetDouble(ItemKey::ddLatitude, latitude);
  content->SetDouble(ItemKey::ddLongitude, longitude);
  content->SetDouble(ItemKey::ddAltitude, place->GetDouble(kAltitude, 0.0));
  content->SetString(ItemKey::strPathDetail, address);
  content->SetString(ItemKey::strNote, place->GetString(ServerKey::note));

  CKWComPtr<IKWArray> toDownFiles;
  if (FAILED(MapDownloadList(latitude, longitude, NewMapPicturePath(), &toDownFiles))) return E_OUTOFMEMORY;
  item->SetArray(ItemKey::ToDownFiles, toDownFiles);
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CLogic4Location::AddFromServer(IKWData* pServerRecord, DWORD) {
  CKWComPtr<IKWData> item = StoreServerRecord(*this, ItemType_Location, pServerRecord);
  // E_FAIL: the record could not be read (a place without its summary), and the manager keeps
  // it whole.
  if (!item) return E_FAIL;
  // The item is stored by now, so the download can go by its local id, and callback_ brings the
  // result to OnServerCallback. The return value is not used: S_OK tells that the record was
  // stored, not that the map came.
  CKWCollectLogicBase::DownloadItemPictures(item->GetDWord(ItemKey::dwId, 0), callback_, kSkipExisting);
  return S_OK;
}

HRESULT CLogic4Location::UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) {
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  // An item that is no longer in the store is no error, since there is simply nothing to update.
  if (!item || !pServerRecord) return S_OK;
  const UINT64 modifyTime = pServerRecord->GetTime64(ServerKey::modify_time, 0);
  // The times are compared for equality, not for order. With 1000 stored, a record of 1000 ends
  // here, while 1001 and also 999 go on and are applied.
  if (item->GetTime64(ItemKey::u64ServerTime, 0) == modifyTime) return S_OK;
  // The place itself never changes after it was collected; only its note does.
  CKWComPtr<IKWData> place = LocationSummaryOf(pServerRecord);
  CKWComPtr<IKWData> content = SubTree(item, ItemKey::Content);
  if (place && content) {
    content->SetString(ItemKey::strNote, place->GetString(ServerKey::note));
    item->SetModified(true);
  }
  // Runs even when the place or the Content was missing and no note was written, so the record's
  // time is taken over in that case too.
  GetCollectDataCenter()->UpdateItemState(dwLocalId, CKWStringW(), modifyTime, ItemStatus_None);
  RefreshItem(dwLocalId, kRefreshRow);
  return S_OK;
}
