/*
 * Chooses which recipe builds the detail view of an item and which one fills it. The choice goes
 * from the item's biz id to its type, and for rich text on to its category and form. Nothing is
 * remembered between CreateView and UpdateView, so a change to the branches of one has to be
 * matched in the other. The wrapping factories settle their own cases first and hand the rest to
 * the inner factory through Forward.
 */
#include "items/viewfactories/KWViewFactories.h"

#include "client/pw/IPWElement.h"
#include "core/codes/ItemTypes.h"
#include "core/codes/ItemForms.h"
#include "core/records/ItemRecord.h"
#include "items/viewfactories/KWViewHolders.h"
#include "items/viewfactories/KWViewRecipes.h"

namespace {

constexpr char kBizId[] = "dwBizId";

// For these categories alone the content type decides between editor and rich text; RichKindOf
// settles the others by category.
bool IsFormedCategory(DWORD category) {
  return category == ItemRecord::kCategoryChat || category == ItemRecord::kCategoryNote ||
         category == kRichCategoryFormed;
}

// The form is read from the item itself, not from its Content; an item without one counts as
// segments and so is not HTML.
bool IsHtmlForm(IKWData* item) {
  const DWORD form = item->GetDWord(ItemKey::dwContentType, RichTextContent_Segments);
  return form == RichTextContent_Html || form == RichTextContent_ZippedHtml;
}

// What a rich-text item of the personal collection is shown as.
enum class RichKind { Editor, EditorNoScale, RichText, WebPage };

// An item with neither category nor content type is read as chat with segments and gives RichText.
// The same category with RichTextContent_ZippedHtml gives Editor, and a category that none of the
// tests matches also ends as Editor.
RichKind RichKindOf(IKWData* item) {
  const DWORD category = item->GetDWord(ItemKey::dwCategory, ItemRecord::kCategoryChat);
  if (IsFormedCategory(category)) return IsHtmlForm(item) ? RichKind::Editor : RichKind::RichText;
  if (category == ItemRecord::kCategoryZippedNote) return RichKind::EditorNoScale;
  if (category == ItemRecord::kCategoryUntitled) return RichKind::WebPage;
  return RichKind::Editor;
}

// The view of a rich-text note from the window's editor or the shared web view; false when the
// note is a rich text the base factory shows. A page-file note opens in an editor without image
// scaling where the window can open page files, and nowhere else.
bool CreateRichTextView(IKWData* item, IPWFrame* parent, IKWCollectionView** view, CKWViewHolder* editors,
                        bool opensPageFiles) {
  // True means the case is settled, not that a view was made. With opensPageFiles false a
  // page-file note returns true and leaves view untouched, which keeps the caller from forwarding
  // it to the base factory, where it would get a rich-text view.
  switch (RichKindOf(item)) {
    case RichKind::Editor:
      editors->Get(parent, item, view, TRUE);
      return true;
    case RichKind::EditorNoScale:
      if (opensPageFiles) editors->Get(parent, item, view, FALSE);
      return true;
    case RichKind::WebPage:
      CKWWebViewHolder::GetInstance()->Get(parent, item, view);
      return true;
    case RichKind::RichText:
      return false;
  }
  return false;
}

DWORD BizOf(IKWData* item) { return item->GetDWord(kBizId, 0); }

}  // namespace

// ---- base ----

HRESULT CKWBaseViewFactory::CreateView(const DWORD* itemType, IKWData* item, IPWFrame* parent,
                                       IKWCollectionView** view) {
  if (!item || !view) return E_FAIL;
  using namespace KWViewRecipe;
  // The biz id is tested before the type: an item above kBidClient gets the unknown view even when
  // the switch below knows its type.
  if (BizOf(item) > ItemRecord::kBidClient) {
    CreateUnknownView(parent, item, view);
    return S_OK;
  }
  switch (itemType ? *itemType : ItemType_Unknown) {
    case ItemType_Text:
    case ItemType_Pic:
    case ItemType_RichText:
      // With three arguments this is the recipe in KWViewRecipe; the five-argument function of the
      // same name above serves the wrapping factories.
      CreateRichTextView(parent, item, view);
      break;
    case ItemType_Link:
      if (item->GetInt(ItemKey::nLinkType, 0) == kLinkTypeWebCard)
        CKWLinkCardViewCache::GetInstance()->GetOrCreate(parent, item, view);
      else
        CreateLinkView(parent, item, view);
      break;
    case ItemType_File:
      CreateFileView(parent, item, view);
      break;
    case ItemType_Audio:
      CreateAudioView(parent, item, view);
      break;
    case ItemType_Location:
      CreateLocationView(parent, item, view);
      break;
    default:
      CreateUnknownView(parent, item, view);
      break;
  }
  return S_OK;
}

HRESULT CKWBaseViewFactory::UpdateView(const DWORD* itemType, IKWData* item, IKWCollectionView* view) {
  if (!item || !view) return E_FAIL;
  using namespace KWViewRecipe;
  if (BizOf(item) > ItemRecord::kBidClient) {
    UpdateUnknownView(item, view);
    return S_OK;
  }
  switch (itemType ? *itemType : ItemType_Unknown) {
    case ItemType_Text:
    case ItemType_Pic:
      UpdateRichTextView(item, view);
      break;
    case ItemType_Link: {
      DWORD keep = 0;
      // A kept card view was looked up for this very item, so it only has to be shown again. A
      // card that is not keep-alive, or whose state cannot be read, goes through the full update.
      if (item->GetInt(ItemKey::nLinkType, 0) == kLinkTypeWebCard && SUCCEEDED(view->IsKeepAlive(&keep)) && keep) {
        view->SetHidden(FALSE);
        break;
      }
      UpdateLinkView(item, view);
      break;
    }
    case ItemType_File:
      UpdateFileView(item, view);
      break;
    case ItemType_Audio:
      UpdateAudioView(item, view);
      break;
    case ItemType_Location:
      UpdateLocationView(item, view);
      break;
    case ItemType_RichText:
      // The base factory itself builds just the rich-text view for this type, but updates
      // forwarded by the wrappers bring their editors and web views here as well. Each recipe
      // called here first asks the view for the interface it needs and does nothing when the view
      // lacks it.
      switch (RichKindOf(item)) {
        case RichKind::Editor:
          UpdateHtmlView(item, view);
          break;
        case RichKind::EditorNoScale:
          break;  // the personal factory opens these from their page file
        case RichKind::WebPage:
          UpdateUrlView(item, view);
          break;
        case RichKind::RichText:
          UpdateRichTextView(item, view);
          break;
      }
      break;
    default:
      UpdateUnknownView(item, view);
      break;
  }
  return S_OK;
}

// ---- personal ----

HRESULT CKWCollectViewFactory::CreateView(const DWORD* itemType, IKWData* item, IPWFrame* parent,
                                          IKWCollectionView** view) {
  if (!item || !view) return E_FAIL;
  const DWORD biz = BizOf(item);
  // Plaza items are shown in the web view whatever their type, so this comes before any look at
  // itemType.
  if (biz == ItemRecord::kBidPlaza) {
    CKWWebViewHolder::GetInstance()->Get(parent, item, view);
    return S_OK;
  }
  if (biz > ItemRecord::kBidPlaza) return Forward(&IKWViewFactory::CreateView, itemType, item, parent, view);
  const DWORD type = itemType ? *itemType : ItemType_Unknown;
  // The base factory's switch has no case for high-quality audio; forwarded, it would get the
  // unknown view.
  if (type == ItemType_HQAudio) {
    KWViewRecipe::CreateHQAudioView(parent, item, view);
    return S_OK;
  }
  if (type != ItemType_RichText || !CreateRichTextView(item, parent, view, CKWEmbedViewHolder::GetInstance(), true))
    return Forward(&IKWViewFactory::CreateView, itemType, item, parent, view);
  return S_OK;
}

HRESULT CKWCollectViewFactory::UpdateView(const DWORD* itemType, IKWData* item, IKWCollectionView* view) {
  if (!item || !view) return E_FAIL;
  const DWORD biz = BizOf(item);
  if (biz == ItemRecord::kBidPlaza) {
    KWViewRecipe::UpdatePlazaView(item, view);
    return S_OK;
  }
  if (biz < ItemRecord::kBidPlaza) {
    const DWORD type = itemType ? *itemType : ItemType_Unknown;
    // The base factory's update leaves page-file notes untouched, so they have to be caught here,
    // before Forward.
    if (type == ItemType_RichText &&
        item->GetDWord(ItemKey::dwCategory, ItemRecord::kCategoryChat) == ItemRecord::kCategoryZippedNote) {
      KWViewRecipe::UpdateLocalHtmlFileView(item, view);
      return S_OK;
    }
    if (type == ItemType_HQAudio) {
      KWViewRecipe::UpdateHQAudioView(item, view);
      return S_OK;
    }
  }
  return Forward(&IKWViewFactory::UpdateView, itemType, item, view);
}

// ---- group ----

HRESULT CKWGroupViewFactory::CreateView(const DWORD* itemType, IKWData* item, IPWFrame* parent,
                                        IKWCollectionView** view) {
  if (!item || !view) return E_FAIL;
  const DWORD biz = BizOf(item);
  // Plaza items get no view in a group window: success is returned with nothing made, and
  // UpdateView skips them in the same way.
  if (biz == ItemRecord::kBidPlaza) return S_OK;
  const DWORD type = itemType ? *itemType : ItemType_Unknown;
  if (biz > ItemRecord::kBidPlaza || type != ItemType_RichText ||
      !CreateRichTextView(item, parent, view, CKWGroupEmbedViewHolder::GetInstance(), false))
    return Forward(&IKWViewFactory::CreateView, itemType, item, parent, view);
  return S_OK;
}

HRESULT CKWGroupViewFactory::UpdateView(const DWORD* itemType, IKWData* item, IKWCollectionView* view) {
  if (!item || !view) return E_FAIL;
  if (BizOf(item) == ItemRecord::kBidPlaza) return S_OK;
  return Forward(&IKWViewFactory::UpdateView, itemType, item, view);
}

HRESULT CKWGroupViewFactory::SetGroupId(DWORD groupId) {
  groupId_ = groupId;
  return S_OK;
}

HRESULT CKWGroupViewFactory::GetGroupId(DWORD* groupId) {
  if (groupId) *groupId = groupId_;
  return S_OK;
}
