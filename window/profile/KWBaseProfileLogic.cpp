/*
 * Keeps the id and uuid of the shown item with the header control, and turns list events into
 * header updates. OnEvent stores the ids first, then ShowItem translates the item's data, picks
 * the source text and passes it to the control with the time. Without a control from SetCtrl the
 * ids still change, but nothing is drawn.
 */
#include "window/profile/KWBaseProfileLogic.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWStringTable.h"
#include "core/base/KWResources.h"
#include "core/records/ItemRecord.h"
#include "core/text/UrlUtils.h"
#include "items/base/UiEventIds.h"
#include "items/translators/KWItemDataTranslator.h"
#include "window/profile/IKWCollectionProfileCtrl.h"

namespace {

constexpr int32_t kChatTypeGroup = 2;
constexpr int32_t kChatTypeDiscuss = 3;

// Group and discussion names go into a localized template; other chat types return the source
// unchanged. Type 2 with source "Team" sets GroupName to "Team" in the Trovary_Source_Group text.
CKWStringW SourceText(const CKWStringW& source, int32_t chatType) {
  const char16_t* key = nullptr;
  const char16_t* field = nullptr;
  if (chatType == kChatTypeGroup) {
    key = u"Trovary_Source_Group";
    field = u"GroupName";
  } else if (chatType == kChatTypeDiscuss) {
    key = u"Trovary_Source_Discuss";
    field = u"DiscussName";
  } else {
    return source;
  }
  CFmtString fmt;
  fmt.PropertyString(field, source.c_str());
  return fmt.DoFormat(KWLoadString(key, GetPlatformModuleName().c_str()).c_str());
}

}  // namespace

HRESULT CKWBaseProfileLogic::SetCtrl(IPWFrame* pCtrl, IKWData*) {
  if (ctrl_.get() != pCtrl) ctrl_ = pCtrl;
  return S_OK;
}

HRESULT CKWBaseProfileLogic::GetCtrl(IPWFrame** ppCtrl) {
  // Detaching a temporary copy hands the caller a reference of its own, while ctrl_ keeps its one.
  if (!ppCtrl) return E_POINTER;
  *ppCtrl = CKWComPtr<IPWFrame>(ctrl_).Detach();
  return S_OK;
}

HRESULT CKWBaseProfileLogic::SetItemId(DWORD dwId) {
  itemId_ = dwId;
  return S_OK;
}

HRESULT CKWBaseProfileLogic::GetItemId(DWORD* pdwId) {
  if (pdwId) *pdwId = itemId_;
  return S_OK;
}

HRESULT CKWBaseProfileLogic::SetUuid(const char16_t* pszUuid) {
  uuid_ = pszUuid ? pszUuid : u"";
  return S_OK;
}

HRESULT CKWBaseProfileLogic::GetUuid(CKWStringW* pstrUuid) {
  if (!pstrUuid) return E_POINTER;
  *pstrUuid = uuid_;
  return S_OK;
}

void CKWBaseProfileLogic::ShowItem(IKWData* item) {
  if (!item || !ctrl_) return;
  CKWComPtr<IKWData> view =
      CKWItemDataTranslator::TranslateContent(static_cast<int32_t>(item->GetDWord(ItemKey::dwItemType)), item);
  // Leaving before the unhide keeps a hidden header hidden when the item can't be translated.
  if (!view) return;
  BOOL hidden = FALSE;
  ctrl_->IsHidden(&hidden);
  if (hidden) ctrl_->SetHidden(FALSE);
  CKWComPtr<IKWCollectionProfileCtrl> header = ctrl_.As<IKWCollectionProfileCtrl>();
  if (!header) return;
  const CKWStringW source = SourceText(view->GetString("strSource"), view->GetInt("nChatType"));
  // The link test runs on the finished text, so a template's ending counts too.
  header->SetSource(source.c_str(), EndsWithUrl(source));
  // A missing time becomes 0xFFFFFFFF, which the control shows as empty text.
  header->SetTime(view->GetDWord("dwTime", 0xFFFFFFFFu));
}

HRESULT CKWBaseProfileLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  switch (eventId) {
    case kUiRowClickedBefore:
      // A click on the item already shown changes nothing; its updates arrive through the request
      // events below.
      if (p2 == itemId_) break;
      SetItemId(p2);
      SetUuid(p3);
      ShowItem(data);
      break;
    case kUiItemRequestKind5:
    case kUiItemRequestKind1:
    case kUiItemRequestKind3:
      if (p2 != itemId_) break;
      SetUuid(p3);
      ShowItem(data);
      break;
    case kUiListCleared:
    case kUiFolderReloadFinished:
      // Zeroing the id lets the same row show again: after item 7 is cleared, a click on 7 differs
      // from 0 and passes the check above.
      SetItemId(0);
      SetUuid(u"");
      if (ctrl_) ctrl_->SetHidden(TRUE);
      break;
    default:
      break;
  }
  return S_OK;
}
