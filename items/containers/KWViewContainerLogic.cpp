/*
 * Keeps one item view in step with the window's events. A click records the item's id and uuid,
 * turns a chat message into HTML where the type calls for it, and builds a view through the
 * factory. An item without content gets its view at once, while the fetch goes through the outer
 * object to the wrapper, which knows the manager to ask. The later event with the content must
 * match the current id and then updates or rebuilds the view. Frame and factory have to be set
 * before a click can show anything.
 */
#include "items/containers/KWViewContainerLogic.h"

#include <algorithm>

#include "client/granite/IKWMsgPack.h"
#include "core/codes/ItemForms.h"
#include "core/codes/ItemTypes.h"
#include "core/records/IKWRichText2WebFmtConvert.h"
#include "core/records/ItemRecord.h"
#include "core/records/RichMediaShared.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "items/translators/KWItemDataTranslator.h"
#include "public/IGroupCollectionMgr.h"
#include "public/ITrovaryMgr.h"

namespace {

constexpr char kBizId[] = "dwBizId";
constexpr char kItemType[] = "dwItemType";
constexpr char kMsgPack[] = "iMsgPack";
constexpr char kOldCategory[] = "dwOldCategory";
constexpr char kSelCategory[] = "dwSelCategory";
constexpr char kGroupId[] = "dwGroupID";
constexpr char kNewGroupId[] = "dwNewGroupID";
// What a category change reads when a key is absent.
constexpr DWORD kNoCategory = 128;

DWORD ItemTypeOf(IKWData* item) { return item ? item->GetDWord(kItemType, ItemType_Unknown) : ItemType_Unknown; }

// A personal item without content is fetched before it is shown; social-space items are not.
BOOL NeedsContentFetch(IKWData* item) {
  if (!item) return FALSE;
  return item->GetDWord(kBizId, 0) < ItemRecord::kBidPlaza && ItemTypeOf(item) != ItemType_Unknown &&
                 !item->HasField(ItemKey::Content)
             ? TRUE
             : FALSE;
}

// The items shown from their chat message when one is there.
BOOL IsRichEditKind(IKWData* item) {
  switch (ItemTypeOf(item)) {
    case ItemType_Text:
    case ItemType_Pic:
      return TRUE;
    case ItemType_RichText: {
      // An absent category counts as chat and an absent content type as segments, so incompletely
      // filled items still take the message route. The two HTML forms are web content already and
      // need no conversion.
      const DWORD category = item->GetDWord(ItemKey::dwCategory, ItemRecord::kCategoryChat);
      if (category == ItemRecord::kCategoryChat) return TRUE;
      if (category == ItemRecord::kCategoryNote || category == kRichCategoryFormed) {
        const DWORD form = item->GetDWord(ItemKey::dwContentType, RichTextContent_Segments);
        return form != RichTextContent_Html && form != RichTextContent_ZippedHtml ? TRUE : FALSE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

// ---- base ----

CKWBaseViewContainerLogic::~CKWBaseViewContainerLogic() {
  // The view stays: the window it lives in destroys it.
  factory_.Release();
  view_.Release();
  frame_.Release();
  pending_.clear();
}

HRESULT CKWBaseViewContainerLogic::SetContentFrame(IPWElement* frame, IKWData*) {
  // A view already shown is not moved; the new frame counts from the next ShowItem.
  if (frame != frame_.get()) frame_ = frame;
  return S_OK;
}

// The temporary copy takes a reference that Detach hands to the caller, who must release it;
// frame_ keeps its own.
HRESULT CKWBaseViewContainerLogic::GetContentFrame(IPWElement** frame) {
  if (!frame) return E_POINTER;
  *frame = frame_ ? CKWComPtr<IPWElement>(frame_).Detach() : nullptr;
  return S_OK;
}

HRESULT CKWBaseViewContainerLogic::SetViewFactory(IKWViewFactory* factory) {
  // Null keeps the present factory, so the result tells whether the pane has one, not whether the
  // argument was taken.
  if (factory) factory_ = factory;
  return factory_ ? S_OK : E_FAIL;
}

HRESULT CKWBaseViewContainerLogic::GetViewFactory(IKWViewFactory** factory) {
  if (!factory) return E_POINTER;
  *factory = factory_ ? CKWComPtr<IKWViewFactory>(factory_).Detach() : nullptr;
  return S_OK;
}

HRESULT CKWBaseViewContainerLogic::SetCurItemId(DWORD id) {
  curId_ = id;
  return S_OK;
}

HRESULT CKWBaseViewContainerLogic::GetCurItemId(DWORD* id) {
  if (id) *id = curId_;
  return S_OK;
}

HRESULT CKWBaseViewContainerLogic::SetCurItemUuid(const char16_t* uuid) {
  curUuid_ = uuid ? uuid : u"";
  return S_OK;
}

HRESULT CKWBaseViewContainerLogic::GetCurItemUuid(CKWStringW* uuid) {
  if (uuid) *uuid = curUuid_;
  return S_OK;
}

HRESULT CKWBaseViewContainerLogic::FetchDetail(DWORD) { return E_NOTIMPL; }

HRESULT CKWBaseViewContainerLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  switch (eventId) {
    case kUiRowClickedBefore: {
      // Clicking the current item again must not rebuild its view.
      if (p2 == curId_) break;
      // Id and uuid are set before the conversion because FireShowContent sends them with its
      // event.
      SetCurItemId(p2);
      SetCurItemUuid(p3);
      CKWComPtr<IKWData> shown(data);
      // An item without a message is remembered until its content comes. With pending_ empty, a
      // click on 7 stores 7; the next kind 3 event for 7 converts, erases the entry and rebuilds
      // the view, and a further one only updates that view.
      if (!ConvertMsgPackToHtml(data, FALSE, shown)) pending_.push_back(p2);
      ShowItem(p2, p3, shown);
      break;
    }
    case kUiItemRequestKind3: {
      // Content for an item left in the meantime must not replace the view of the one clicked
      // since.
      if (p2 != curId_) break;
      SetCurItemId(p2);
      SetCurItemUuid(p3);
      auto pending = std::find(pending_.begin(), pending_.end(), p2);
      if (pending == pending_.end()) {
        if (!factory_ || !data) break;
        const DWORD type = ItemTypeOf(data);
        CKWComPtr<IKWData> translated = CKWItemDataTranslator::TranslateContent(static_cast<int32_t>(type), data);
        factory_->UpdateView(&type, translated, view_);
      } else {
        CKWComPtr<IKWData> shown(data);
        // Forced, so a message is converted whatever the item's type; without one, shown stays the
        // event's own tree.
        ConvertMsgPackToHtml(data, TRUE, shown);
        pending_.erase(pending);
        ShowItem(p2, p3, shown);
      }
      break;
    }
    case kUiCategoryChanged:
      // A change from 4 to 4 keeps the view, one from 4 to 6 drops it. With both keys absent both
      // sides read 128, which counts as no change.
      if (data && data->GetDWord(kOldCategory, kNoCategory) == data->GetDWord(kSelCategory, kNoCategory)) break;
      if (!data) break;
      [[fallthrough]];
    case kUiListCleared:
    case kUiFolderReloadFinished:
      ReleaseCurrentView();
      // With the id back at 0, a click on the item shown before builds its view again.
      SetCurItemId(0);
      SetCurItemUuid(u"");
      break;
    default:
      break;
  }
  return S_OK;
}

HRESULT CKWBaseViewContainerLogic::ShowItem(DWORD localId, const char16_t*, IKWData* item) {
  if (!item) return E_FAIL;
  // The old view goes before the translation, so an item that cannot be translated leaves the pane
  // empty, whereas a null item leaves the old view standing.
  ReleaseCurrentView();
  const DWORD type = ItemTypeOf(item);
  CKWComPtr<IKWData> translated = CKWItemDataTranslator::TranslateContent(static_cast<int32_t>(type), item);
  if (!translated) return E_FAIL;
  CKWComPtr<IPWElement> frame;
  GetContentFrame(&frame);
  CKWComPtr<IPWFrame> parent = frame ? frame.As<IPWFrame>() : nullptr;
  if (!parent || !factory_) return S_OK;
  factory_->CreateView(&type, translated, parent, &view_);
  if (NeedsContentFetch(translated)) {
    CKWComPtr<IUnknown> outer;
    // This object's own FetchDetail only returns E_NOTIMPL; asking the outer object reaches the
    // override of the personal or group wrapper.
    GetOuter(&outer);
    CKWComPtr<IKWViewContainerLogic> pane = outer ? outer.As<IKWViewContainerLogic>() : nullptr;
    if (pane) pane->FetchDetail(localId);
  } else {
    factory_->UpdateView(&type, translated, view_);
  }
  return S_OK;
}

void CKWBaseViewContainerLogic::ReleaseCurrentView() {
  if (!view_) return;
  // Emptying view_ before calling the view means that a nested call finds nothing left to release.
  CKWComPtr<IKWCollectionView> view = std::move(view_);
  DWORD keep = 0;
  view->IsKeepAlive(&keep);
  if (keep)
    view->SetHidden(TRUE);
  else
    view->Destroy();
}

BOOL CKWBaseViewContainerLogic::ConvertMsgPackToHtml(IKWData* item, BOOL forced, CKWComPtr<IKWData>& shown) {
  if (!item) return FALSE;
  CKWComPtr<IKWData> content;
  if (FAILED(item->GetData(ItemKey::Content, &content)) || !content) return FALSE;
  CKWComPtr<IKWMsgPack> pack;
  if (FAILED(content->GetInterface(kMsgPack, KW_IID(IKWMsgPack), reinterpret_cast<void**>(&pack))) || !pack)
    return FALSE;
  // TRUE reports only that a message exists, not that it was converted. From here on each early
  // return leaves shown as the caller passed it, and the caller does not mark the item as pending.
  if (!IsRichEditKind(item) && !forced) return TRUE;
  CKWComPtr<IKWRichText2WebFmtConvert> convert;
  if (!CreateRichText2WebFmtConvert(&convert) || !convert) return TRUE;
  CKWComPtr<IKWData> in, out, copy, copyContent;
  Util::Data::CreateKWData(&in);
  if (!in) return TRUE;
  in->SetInterface(kMsgPack, pack);
  convert->Convert(in, &out);
  if (FAILED(item->Clone(&copy)) || !copy) return TRUE;
  // The copy is relabelled as HTML rich text so that its type and form agree with the strHtml
  // written below.
  copy->SetDWord(kItemType, ItemType_RichText);
  copy->SetDWord(ItemKey::dwContentType, RichTextContent_Html);
  copy->GetOrCreateData(ItemKey::Content, &copyContent);
  if (copyContent) copyContent->SetString(ItemKey::strHtml, out ? out->GetString(ItemKey::strHtml).c_str() : u"");
  shown = copy;
  // Handlers run here, before the caller's ShowItem replaces the view.
  FireShowContent(copy);
  return TRUE;
}

void CKWBaseViewContainerLogic::FireShowContent(IKWData* item) {
  CKWComPtr<IPWFrame> frame = frame_ ? frame_.As<IPWFrame>() : nullptr;
  if (!frame) return;
  DWORD hwnd = 0;
  // The window handle is the key under which the event centre finds the handlers, so without a
  // frame nothing is fired.
  frame->GetHWND(&hwnd);
  CKWEventCenter::GetInstance()->Fire(hwnd, kUiShowContent, curId_, curUuid_.c_str(), item);
}

// ---- personal ----

HRESULT CKWCollectViewContainerLogic::FetchDetail(DWORD localId) {
  CKWComPtr<ITrovaryMgr> mgr;
  // S_OK comes back even without a manager; the content itself arrives later as an event.
  if (GetTrovaryMgr(&mgr) && mgr) mgr->FetchDetail(localId);
  return S_OK;
}

// ---- group ----

HRESULT CKWGroupViewContainerLogic::SetContentFrame(IPWElement* frame, IKWData* initData) {
  if (!initData) return E_FAIL;
  const HRESULT hr = Forward(&IKWViewContainerLogic::SetContentFrame, frame, initData);
  // The group id is taken even when forwarding the frame failed; FetchDetail sends it along with
  // the local id.
  SetGroupId(initData->GetDWord(kGroupId, 0));
  return hr;
}

HRESULT CKWGroupViewContainerLogic::FetchDetail(DWORD localId) {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (GetGroupCollectionMgr(&mgr) && mgr) mgr->FetchItemDetail(groupId_, localId);
  return S_OK;
}

HRESULT CKWGroupViewContainerLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  if (eventId != kUiGroupChanged) return CKWViewContainerWrapper::OnEvent(eventId, p2, p3, data);
  if (!data) return S_OK;
  const DWORD next = data->GetDWord(kNewGroupId, 0);
  // Only the id for later fetches changes here; the view shown is left alone. An absent key reads
  // as group 0.
  if (next != groupId_) SetGroupId(next);
  return S_OK;
}

HRESULT CKWGroupViewContainerLogic::SetGroupId(DWORD groupId) {
  groupId_ = groupId;
  return S_OK;
}

HRESULT CKWGroupViewContainerLogic::GetGroupId(DWORD* groupId) {
  if (groupId) *groupId = groupId_;
  return S_OK;
}
