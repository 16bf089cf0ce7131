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

template <class I>
CKWComPtr<I> As(IKWCollectionItem* row) {
  return CKWComPtr<IKWCollectionItem>(row).As<I>();
}

// The row's settings the list relies on: the skin style of list items and the option the
// framework's list wants set on them.
void SetRowSkinStyle(IPWFrame* row) {
  CKWComPtr<IKWData> attributes;
  if (FAILED(Util::Data::CreateKWData(&attributes)) || !attributes) return;
  attributes->SetString("skinstyle", u"CollectionItem");
  attributes->SetString("listoption", u"1");
  row->SetAttributes(attributes);
}

// Creates the row, fills it through its interface I and hands it out; a row without I is let go.
template <class I, class Fill>
void CreateAndFill(DWORD contentType, IKWData* data, IPWFrame* parent, IKWCollectionItem** out, Fill fill) {
  CKWComPtr<IKWCollectionItem> row;
  if (FAILED(CKWBaseItemFactory::CreateItemRow(contentType, data, parent, &row)) || !row) return;
  CKWComPtr<I> typed = row.As<I>();
  if (!typed) return;
  fill(typed.get());
  *out = row.Detach();
}

}  // namespace

HRESULT CKWBaseItemFactory::CreateItemRow(DWORD contentType, IKWData* itemData, IPWFrame* parent,
                                          IKWCollectionItem** row) {
  (void)parent;  // the list adds the row to its panel itself
  if (!row) return E_FAIL;
  const KWItemRowKind& kind = GetItemRowKind(contentType);
  CKWComPtr<IUnknown> made;
  if (FAILED(Util::PW::CreateObject(kind.iid, kind.iid, reinterpret_cast<void**>(&made))) || !made) return E_FAIL;
  CKWComPtr<IKWCollectionItem> item = made.As<IKWCollectionItem>();
  if (!item) return E_FAIL;
  item->OnCreate(nullptr, itemData);
  item->SetSize(1, kind.height);
  item->SetAnchor(kind.anchor);
  SetRowSkinStyle(item);
  *row = item.Detach();
  return S_OK;
}

HRESULT CKWBaseItemFactory::CreateItem(const DWORD* itemType, IKWData* itemData, IPWFrame* parent,
                                       IKWCollectionItem** row) {
  const DWORD type = itemType ? *itemType : ItemType_Unknown;
  const DWORD biz = itemData ? itemData->GetDWord(kBizId, 0) : 0;
  if (biz == ItemRecord::kBidPlaza) {
    CreateCollectionPlazaItem(type, itemData, parent, row);
  } else if (biz == ItemRecord::kBidClient) {
    CreateCollectionItem(type, itemData, parent, row);
  } else {
    CreateUnknownItem(itemData, parent, row);
  }
  return S_OK;
}

HRESULT CKWBaseItemFactory::UpdateItem(const DWORD* itemType, IKWData* itemData, IKWCollectionItem* row) {
  const DWORD type = itemType ? *itemType : ItemType_Unknown;
  const DWORD biz = itemData ? itemData->GetDWord(kBizId, 0) : 0;
  if (biz == ItemRecord::kBidPlaza)
    UpdateCollectionPlazaItem(type, itemData, row);
  else
    UpdateCollectionItem(type, itemData, row);
  return S_OK;
}

HRESULT CKWBaseItemFactory::RefreshItemStatus(const DWORD*, IKWData*, IKWCollectionItem*) { return S_OK; }

HRESULT CKWBaseItemFactory::CreateUnknownItem(IKWData* itemData, IPWFrame* parent, IKWCollectionItem** row) {
  if (!row) return S_OK;
  CreateAndFill<IKWCollectionUnknownItem>(ItemType_Unknown, itemData, parent, row,
                                [&](IKWCollectionUnknownItem* item) { KWItemFill::FillUnknownItem(item, itemData); });
  return S_OK;
}

HRESULT CKWBaseItemFactory::CreateCollectionItem(DWORD contentType, IKWData* itemData, IPWFrame* parent,
                                                 IKWCollectionItem** row) {
  if (!itemData || !row) return E_FAIL;
  IKWData* d = itemData;
  switch (contentType) {
    case ItemType_Text:
      CreateAndFill<IKWCollectionTextItem>(contentType, d, parent, row, [&](IKWCollectionTextItem* i) { KWItemFill::FillTextItem(i, d); });
      break;
    case ItemType_Link:
      CreateAndFill<IKWLinkItem>(contentType, d, parent, row,
                                 [&](IKWLinkItem* i) { KWItemFill::FillLinkItem(i, d, TRUE); });
      break;
    case ItemType_Pic:
      CreateAndFill<IKWPictureItem>(contentType, d, parent, row,
                                    [&](IKWPictureItem* i) { KWItemFill::FillPictureItem(i, d); });
      break;
    case ItemType_File:
      CreateAndFill<IKWFileItem>(contentType, d, parent, row, [&](IKWFileItem* i) { KWItemFill::FillFileItem(i, d); });
      break;
    case ItemType_RichText:
      CreateAndFill<IKWRichTextItem>(contentType, d, parent, row, [&](IKWRichTextItem* i) {
        const DWORD category = d->GetDWord(ItemKey::dwCategory, ItemRecord::kCategoryChat);
        if (category == ItemRecord::kCategoryChat || category == ItemRecord::kCategoryNote)
          KWItemFill::FillRichTextItem(i, d, TRUE);
        else if (category == ItemRecord::kCategoryUntitled)
          KWItemFill::FillUntitledRichTextItem(i, d);
        else
          KWItemFill::FillPublishedRichTextItem(i, d, TRUE);
      });
      break;
    case ItemType_Audio:
      CreateAndFill<IKWAudioItem>(contentType, d, parent, row, [&](IKWAudioItem* i) { KWItemFill::FillAudioItem(i, d); });
      break;
    case ItemType_HQAudio:
      CreateAndFill<IKWHQAudioItem>(contentType, d, parent, row,
                                    [&](IKWHQAudioItem* i) { KWItemFill::FillHQAudioItem(i, d); });
      break;
    case ItemType_Location:
      CreateAndFill<IKWLocationItem>(contentType, d, parent, row,
                                     [&](IKWLocationItem* i) { KWItemFill::FillLocationItem(i, d); });
      break;
    default:
      CreateUnknownItem(d, parent, row);
      TROVARY_LOG(kLogDetail, u"CKWBaseItemFactory::CreateCollectionItem!暂不支持的类型??[type=%d]", contentType);
      break;
  }
  return S_OK;
}

HRESULT CKWBaseItemFactory::UpdateCollectionItem(DWORD contentType, IKWData* itemData, IKWCollectionItem* row) {
  if (!itemData || !row) return E_FAIL;
  IKWData* d = itemData;
  switch (contentType) {
    case ItemType_Text:
      if (auto i = As<IKWCollectionTextItem>(row)) KWItemFill::FillTextItem(i, d);
      break;
    case ItemType_Link:
      if (auto i = As<IKWLinkItem>(row)) KWItemFill::FillLinkItem(i, d, FALSE);
      break;
    case ItemType_Pic:
      if (auto i = As<IKWPictureItem>(row)) KWItemFill::FillPictureItem(i, d);
      break;
    case ItemType_File:
      if (auto i = As<IKWFileItem>(row)) KWItemFill::FillFileItem(i, d);
      break;
    case ItemType_RichText:
      if (auto i = As<IKWRichTextItem>(row)) {
        const DWORD category = d->GetDWord(ItemKey::dwCategory, ItemRecord::kCategoryChat);
        // An untitled note is filled once, when its row is made.
        if (category == ItemRecord::kCategoryChat || category == ItemRecord::kCategoryNote)
          KWItemFill::FillRichTextItem(i, d, FALSE);
        else if (category != ItemRecord::kCategoryUntitled)
          KWItemFill::FillPublishedRichTextItem(i, d, FALSE);
      }
      break;
    case ItemType_Audio:
      if (auto i = As<IKWAudioItem>(row)) KWItemFill::FillAudioItem(i, d);
      break;
    case ItemType_HQAudio:
      if (auto i = As<IKWHQAudioItem>(row)) KWItemFill::FillHQAudioItem(i, d);
      break;
    case ItemType_Location:
      if (auto i = As<IKWLocationItem>(row)) KWItemFill::FillLocationItem(i, d);
      break;
    default:
      TROVARY_LOG(kLogDetail, u"CKWBaseItemFactory::UpdateCollectionItem!暂不支持的类型??[type=%d]", contentType);
      break;
  }
  return S_OK;
}

HRESULT CKWBaseItemFactory::CreateCollectionPlazaItem(DWORD contentType, IKWData* itemData, IPWFrame* parent,
                                                      IKWCollectionItem** row) {
  if (!itemData || !row) return E_FAIL;
  IKWData* d = itemData;
  const CKWStringW label = KWItemFill::PlazaLabel();
  switch (contentType) {
    case ItemType_Text:
      return CreateCollectionItem(contentType, d, parent, row);
    case ItemType_Link: {
      CKWComPtr<IKWCollectionItem> made;
      CreateAndFill<IKWLinkItem>(contentType, d, parent, &made,
                                 [&](IKWLinkItem* i) { KWItemFill::FillLinkItem(i, d, TRUE); });
      if (!made) return S_OK;
      CKWComPtr<IKWLinkItem> link = made.As<IKWLinkItem>();
      if (!link) return E_FAIL;
      link->SetSource(label.c_str());
      *row = made.Detach();
      return S_OK;
    }
    case ItemType_Pic: {
      CKWComPtr<IKWCollectionItem> made;
      CreateAndFill<IKWPictureItem>(contentType, d, parent, &made,
                                    [&](IKWPictureItem* i) { KWItemFill::FillPictureItem(i, d); });
      if (!made) return S_OK;
      CKWComPtr<IKWPictureItem> picture = made.As<IKWPictureItem>();
      if (!picture) return E_FAIL;
      picture->SetSource(label.c_str());
      *row = made.Detach();
      return S_OK;
    }
    case ItemType_RichText: {
      // A note without a summary is shown by its pictures.
      const DWORD shownAs = d->GetString(kSummary).IsEmpty() ? ItemType_Pic : ItemType_RichText;
      CKWComPtr<IKWCollectionItem> made;
      if (FAILED(CreateItemRow(shownAs, d, parent, &made)) || !made) return S_OK;
      KWItemFill::FillPlazaRichTextItem(made, d);
      *row = made.Detach();
      return S_OK;
    }
    default:
      CreateUnknownItem(d, parent, row);
      TROVARY_LOG(kLogDetail, u"CKWBaseItemFactory::CreateCollectionPlazaItem!不认识的类型[type=%d]", contentType);
      return S_OK;
  }
}

HRESULT CKWBaseItemFactory::UpdateCollectionPlazaItem(DWORD contentType, IKWData* itemData, IKWCollectionItem* row) {
  if (!itemData || !row) return S_OK;
  IKWData* d = itemData;
  switch (contentType) {
    case ItemType_Text:
      if (auto i = As<IKWCollectionTextItem>(row)) KWItemFill::FillTextItem(i, d);
      break;
    case ItemType_Link:
      if (auto i = As<IKWLinkItem>(row)) {
        KWItemFill::FillLinkItem(i, d, TRUE);
        i->SetSource(KWItemFill::PlazaLabel().c_str());
      }
      break;
    case ItemType_Pic:
      if (auto i = As<IKWPictureItem>(row)) {
        KWItemFill::FillPictureItem(i, d);
        i->SetSource(KWItemFill::PlazaLabel().c_str());
      }
      break;
    case ItemType_RichText:
      KWItemFill::FillPlazaRichTextItem(row, d);
      break;
    default:
      TROVARY_LOG(kLogDetail, u"CKWBaseItemFactory::UpdateCollectionPlazaItem!不认识的类型[type=%d]", contentType);
      break;
  }
  return S_OK;
}
