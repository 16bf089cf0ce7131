/*
 * Turns an item's data tree into a list row, and refills rows that already exist. The business
 * kind under dwBizId picks the branch first; the content type then picks the row class and the
 * fill. Creating goes through CreateItemRow, which makes and sizes a bare row, and then through a
 * fill that looks for the row's typed interface, while updating runs the fill alone. A new row
 * stays in a local smart pointer and is detached into the out parameter as the last step, so a
 * failed step leaves the caller's pointer unwritten.
 */
#include "items/factories/KWBaseItemFactory.h"

#include "client/pw/PWFramework.h"
#include "core/base/KWCoreLog.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "items/factories/KWItemFillRules.h"
#include "items/factories/KWItemRowKinds.h"
#include "items/rows/IKWRowItems.h"

namespace {

constexpr char kBizId[] = "dwBizId";
constexpr char kSummary[] = "strSummary";

// The result is empty when the row does not answer the interface, which is what the tests in
// FillOwnRow and SetPlazaSource rely on.
template <class I>
CKWComPtr<I> As(IKWCollectionItem* row) {
  return CKWComPtr<IKWCollectionItem>(row).As<I>();
}

// The row's settings the list relies on: the skin style of list items and the option the
// framework's list wants set on them.
void SetRowSkinStyle(IPWFrame* row) {
  CKWComPtr<IKWData> attributes;
  // Without an attribute tree the row just stays unstyled; nothing is reported, so CreateItemRow
  // still succeeds.
  if (FAILED(Util::Data::CreateKWData(&attributes)) || !attributes) return;
  attributes->SetString("skinstyle", u"CollectionItem");
  attributes->SetString("listoption", u"1");
  row->SetAttributes(attributes);
}

// The fill of the item's own content type through the row's interface; false when the type is
// not one of the eight or the row does not answer its interface. `creating` is the creating
// flag of the rich-text fills; `linkIcon` the add-icon flag of the link fill.
bool FillOwnRow(DWORD type, IKWCollectionItem* row, IKWData* d, BOOL creating, BOOL linkIcon) {
  switch (type) {
    case ItemType_Text:
      // The comma expression runs the fill and drops its HRESULT: true tells that the row answered
      // the interface, not that the fill succeeded. The other cases work the same way.
      if (auto i = As<IKWCollectionTextItem>(row)) return KWItemFill::FillTextItem(i, d), true;
      return false;
    case ItemType_Link:
      if (auto i = As<IKWLinkItem>(row)) return KWItemFill::FillLinkItem(i, d, linkIcon), true;
      return false;
    case ItemType_Pic:
      if (auto i = As<IKWPictureItem>(row)) return KWItemFill::FillPictureItem(i, d), true;
      return false;
    case ItemType_File:
      if (auto i = As<IKWFileItem>(row)) return KWItemFill::FillFileItem(i, d), true;
      return false;
    case ItemType_RichText: {
      auto i = As<IKWRichTextItem>(row);
      if (!i) return false;
      // An item without a category counts as a chat note and gets the plain fill.
      const DWORD category = d->GetDWord(ItemKey::dwCategory, ItemRecord::kCategoryChat);
      if (category == ItemRecord::kCategoryChat || category == ItemRecord::kCategoryNote)
        KWItemFill::FillRichTextItem(i, d, creating);
      else if (category != ItemRecord::kCategoryUntitled)
        KWItemFill::FillPublishedRichTextItem(i, d, creating);
      else if (creating)  // an untitled note is filled once, when its row is made
        KWItemFill::FillUntitledRichTextItem(i, d);
      // Also true for an untitled note on a refill, where nothing was written, because the row did
      // answer its interface.
      return true;
    }
    case ItemType_Audio:
      if (auto i = As<IKWAudioItem>(row)) return KWItemFill::FillAudioItem(i, d), true;
      return false;
    case ItemType_HQAudio:
      if (auto i = As<IKWHQAudioItem>(row)) return KWItemFill::FillHQAudioItem(i, d), true;
      return false;
    case ItemType_Location:
      if (auto i = As<IKWLocationItem>(row)) return KWItemFill::FillLocationItem(i, d), true;
      return false;
    default:
      return false;
  }
}

// A range test: it needs the codes from text to location to be consecutive, each with a case in
// FillOwnRow. A code in the range without a case would get no row at all, not even the unknown
// one.
bool IsOwnType(DWORD type) { return type >= ItemType_Text && type <= ItemType_Location; }

// Creates the row of the type and fills it; a row that does not answer its interface is let go.
void CreateOwnRow(DWORD type, IKWData* d, IPWFrame* parent, IKWCollectionItem** out, BOOL linkIcon) {
  CKWComPtr<IKWCollectionItem> row;
  // The failure is not returned; callers see it only by the out pointer staying unwritten.
  if (FAILED(CKWBaseItemFactory::CreateItemRow(type, d, parent, &row)) || !row) return;
  if (FillOwnRow(type, row, d, TRUE, linkIcon)) *out = row.Detach();
}

// A social-space link or picture row carries the label as its source.
HRESULT SetPlazaSource(DWORD type, IKWCollectionItem* row) {
  const CKWStringW label = KWItemFill::PlazaLabel();
  // Everything but a link is tried as a picture, so callers must pass only these two types.
  if (type == ItemType_Link) {
    if (auto i = As<IKWLinkItem>(row)) return i->SetSource(label.c_str());
  } else if (auto i = As<IKWPictureItem>(row)) {
    return i->SetSource(label.c_str());
  }
  return E_FAIL;
}

}  // namespace

HRESULT CKWBaseItemFactory::CreateItemRow(DWORD contentType, IKWData* itemData, IPWFrame* parent,
                                          IKWCollectionItem** row) {
  (void)parent;  // the list adds the row to its panel itself
  if (!row) return E_FAIL;
  // A type without a kind of its own gets the unknown kind, so the content type needs no check
  // here.
  const KWItemRowKind& kind = GetItemRowKind(contentType);
  CKWComPtr<IUnknown> made;
  // The kind's interface id serves as class id too. The new object is held as IUnknown until it is
  // asked for the interface shared by all rows.
  if (FAILED(Util::PW::CreateObject(kind.iid, kind.iid, reinterpret_cast<void**>(&made))) || !made) return E_FAIL;
  CKWComPtr<IKWCollectionItem> item = made.As<IKWCollectionItem>();
  if (!item) return E_FAIL;
  item->OnCreate(nullptr, itemData);
  // The width is a fixed 1; only the height depends on the kind, for example 80 for a text row and
  // 105 for a link row.
  item->SetSize(1, kind.height);
  item->SetAnchor(kind.anchor);
  SetRowSkinStyle(item);
  *row = item.Detach();
  return S_OK;
}

// The answer is S_OK even when no row was made. The row pointer is written only on success, so
// callers should set it to null beforehand and test it afterwards.
HRESULT CKWBaseItemFactory::CreateItem(const DWORD* itemType, IKWData* itemData, IPWFrame* parent,
                                       IKWCollectionItem** row) {
  // A null type is handled as the unknown type, and null data as business kind 0.
  const DWORD type = itemType ? *itemType : ItemType_Unknown;
  const DWORD biz = itemData ? itemData->GetDWord(kBizId, 0) : 0;
  if (biz == ItemRecord::kBidPlaza) {
    CreateCollectionPlazaItem(type, itemData, parent, row);
  } else if (biz == ItemRecord::kBidClient) {
    CreateCollectionItem(type, itemData, parent, row);
  } else {
    // For other business kinds the content type no longer matters: even a text item gets the
    // unknown row.
    CreateUnknownItem(itemData, parent, row);
  }
  return S_OK;
}

HRESULT CKWBaseItemFactory::UpdateItem(const DWORD* itemType, IKWData* itemData, IKWCollectionItem* row) {
  const DWORD type = itemType ? *itemType : ItemType_Unknown;
  const DWORD biz = itemData ? itemData->GetDWord(kBizId, 0) : 0;
  // Kinds that CreateItem shows as unknown are not told apart here. They go to the collection
  // refill, where FillOwnRow writes only to a row that answers the interface of the given type.
  if (biz == ItemRecord::kBidPlaza)
    UpdateCollectionPlazaItem(type, itemData, row);
  else
    UpdateCollectionItem(type, itemData, row);
  return S_OK;
}

HRESULT CKWBaseItemFactory::RefreshItemStatus(const DWORD*, IKWData*, IKWCollectionItem*) { return S_OK; }

HRESULT CKWBaseItemFactory::CreateUnknownItem(IKWData* itemData, IPWFrame* parent, IKWCollectionItem** row) {
  if (!row) return S_OK;
  CKWComPtr<IKWCollectionItem> made;
  if (FAILED(CreateItemRow(ItemType_Unknown, itemData, parent, &made)) || !made) return S_OK;
  if (auto unknown = As<IKWCollectionUnknownItem>(made)) {
    // With null data this fill sets nothing and the row is still handed out as it was made.
    KWItemFill::FillUnknownItem(unknown, itemData);
    *row = made.Detach();
  }
  return S_OK;
}

HRESULT CKWBaseItemFactory::CreateCollectionItem(DWORD contentType, IKWData* itemData, IPWFrame* parent,
                                                 IKWCollectionItem** row) {
  if (!itemData || !row) return E_FAIL;
  if (IsOwnType(contentType)) {
    // TRUE makes the link fill append its icon even when the link has pictures already; the other
    // types ignore the flag.
    CreateOwnRow(contentType, itemData, parent, row, TRUE);
  } else {
    CreateUnknownItem(itemData, parent, row);
    TROVARY_LOG(kLogDetail, u"CKWBaseItemFactory::CreateCollectionItem!暂不支持的类型??[type=%d]", contentType);
  }
  return S_OK;
}

HRESULT CKWBaseItemFactory::UpdateCollectionItem(DWORD contentType, IKWData* itemData, IKWCollectionItem* row) {
  if (!itemData || !row) return E_FAIL;
  // With the creating flag off, rich text shows its real cover instead of the placeholder, and an
  // untitled note is left as it is.
  if (IsOwnType(contentType))
    FillOwnRow(contentType, row, itemData, FALSE, FALSE);
  else
    TROVARY_LOG(kLogDetail, u"CKWBaseItemFactory::UpdateCollectionItem!暂不支持的类型??[type=%d]", contentType);
  return S_OK;
}

HRESULT CKWBaseItemFactory::CreateCollectionPlazaItem(DWORD contentType, IKWData* itemData, IPWFrame* parent,
                                                      IKWCollectionItem** row) {
  if (!itemData || !row) return E_FAIL;
  switch (contentType) {
    case ItemType_Text:
      // Text gets no source label, so it is built just like an item of the collection.
      return CreateCollectionItem(contentType, itemData, parent, row);
    case ItemType_Link:
    case ItemType_Pic: {
      CKWComPtr<IKWCollectionItem> made;
      CreateOwnRow(contentType, itemData, parent, &made, TRUE);
      if (!made) return S_OK;
      // The label is set while the row is still held locally: if that fails, the row is released
      // instead of being handed out without its source.
      if (FAILED(SetPlazaSource(contentType, made))) return E_FAIL;
      *row = made.Detach();
      return S_OK;
    }
    case ItemType_RichText: {
      // A note without a summary is shown by its pictures.
      const DWORD shownAs = itemData->GetString(kSummary).IsEmpty() ? ItemType_Pic : ItemType_RichText;
      // The summary alone decides the row class; a note with a title but an empty summary also
      // gets a picture row, 110 high instead of 100.
      CKWComPtr<IKWCollectionItem> made;
      if (FAILED(CreateItemRow(shownAs, itemData, parent, &made)) || !made) return S_OK;
      // The fill finds out by itself which of the two interfaces the row has. Its result is not
      // used, so the row is handed out in either case.
      KWItemFill::FillPlazaRichTextItem(made, itemData);
      *row = made.Detach();
      return S_OK;
    }
    default:
      CreateUnknownItem(itemData, parent, row);
      TROVARY_LOG(kLogDetail, u"CKWBaseItemFactory::CreateCollectionPlazaItem!不认识的类型[type=%d]", contentType);
      return S_OK;
  }
}

HRESULT CKWBaseItemFactory::UpdateCollectionPlazaItem(DWORD contentType, IKWData* itemData, IKWCollectionItem* row) {
  if (!itemData || !row) return S_OK;
  switch (contentType) {
    case ItemType_Text:
      FillOwnRow(contentType, row, itemData, FALSE, FALSE);
      break;
    case ItemType_Link:
    case ItemType_Pic:
      // The label must come after the fill, because FillLinkItem sets the same source field from
      // strWebSource and would overwrite it.
      if (FillOwnRow(contentType, row, itemData, FALSE, TRUE)) SetPlazaSource(contentType, row);
      break;
    case ItemType_RichText:
      // The row keeps the class it was created with, even if the summary has appeared or gone
      // since; the fill goes by the interface the row answers.
      KWItemFill::FillPlazaRichTextItem(row, itemData);
      break;
    default:
      TROVARY_LOG(kLogDetail, u"CKWBaseItemFactory::UpdateCollectionPlazaItem!不认识的类型[type=%d]", contentType);
      break;
  }
  return S_OK;
}
