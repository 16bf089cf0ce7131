/*
 * Rewrites an item's Content in place as a tree whose RichMedias array holds typed sections, and
 * passes picture entries on to message packs. Both converters read Content in its old form and
 * then replace it, so each must run only once per item. They create their trees and arrays before
 * touching the item, so running out of memory leaves it unchanged.
 */
#include "core/records/RichMediaForm.h"

#include "core/records/ItemRecord.h"

namespace {

HRESULT NewTree(IKWData** out) { return Util::Data::CreateKWData(out); }

}  // namespace

HRESULT TextContentToRichMedia(IKWData* item) {
  if (!item) return E_FAIL;
  const bool hasFace = item->GetBool(ItemKey::IsHasFace, false);
  // Has to be read before Content is replaced by the new tree below.
  const CKWStringW text = item->GetString(ItemKey::Content);

  CKWComPtr<IKWData> content, section, sectionText;
  CKWComPtr<IKWArray> sections;
  if (FAILED(NewTree(&content)) || FAILED(NewTree(&section)) || FAILED(NewTree(&sectionText)) ||
      FAILED(Util::Data::CreateKWArray(&sections)))
    return E_OUTOFMEMORY;
  // The text is stored twice: MakeUIMessagePack reads it from the section's strContent,
  // BuildRichMediaSummary from Text beside the sections.
  sectionText->SetString(ItemKey::strContent, text);
  sectionText->SetBool(ItemKey::IsHasFace, hasFace);
  section->SetDWord(ItemKey::RichMediaType, RichMediaType_Text);
  section->SetData(ItemKey::Content, sectionText);
  sections->AddData(section);
  content->SetBool(ItemKey::IsHasFace, hasFace);
  content->SetString(ItemKey::Text, text);
  content->SetArray(ItemKey::RichMedias, sections);
  item->SetData(ItemKey::Content, content);
  item->SetDWord(ItemKey::dwCategory, ItemRecord::kCategoryChat);
  return S_OK;
}

HRESULT PicContentToRichMedia(IKWData* item) {
  if (!item) return E_FAIL;
  CKWComPtr<IKWData> entry;
  item->GetData(ItemKey::Content, &entry);

  CKWComPtr<IKWData> content, section;
  CKWComPtr<IKWArray> sections, pictures;
  if (FAILED(NewTree(&content)) || FAILED(NewTree(&section)) ||
      FAILED(Util::Data::CreateKWArray(&sections)) || FAILED(Util::Data::CreateKWArray(&pictures)))
    return E_OUTOFMEMORY;
  // In a picture section Content is a number, the position of the picture in PicInfos; 0 is the
  // single entry added below.
  section->SetDWord(ItemKey::Content, 0);
  section->SetDWord(ItemKey::RichMediaType, RichMediaType_Pic);
  sections->AddData(section);
  // When the item has no entry, PicInfos stays empty and the call still answers S_OK.
  if (entry) pictures->AddData(entry);
  content->SetBool(ItemKey::IsHasFace, false);
  content->SetArray(ItemKey::RichMedias, sections);
  content->SetArray(ItemKey::PicInfos, pictures);
  item->SetData(ItemKey::Content, content);
  item->SetDWord(ItemKey::dwCategory, ItemRecord::kCategoryChat);
  return S_OK;
}

HRESULT AppendPicToMsgPack(IKWMsgPack* pack, IKWData* entry) {
  if (!entry || !pack) return E_FAIL;
  CKWComPtr<IKWMsgPicElement> pic;
  HRESULT hr = pack->AddElement(KWMsgElement_Pic, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&pic));
  // The pack creates the element and hands it back, so the setters below fill it in place and no
  // second add follows.
  if (FAILED(hr) || !pic) return E_FAIL;
  pic->SetPicGuid(entry->GetGuid(ItemKey::ImageGuid));
  pic->SetFilePath(entry->GetString(ItemKey::PicRealPath));
  pic->SetTip(entry->GetString("Tip"));
  pic->SetPicType(3);
  CKWComPtr<IKWData> custom;
  entry->GetData(ItemKey::CustomeData, &custom);
  pic->SetProperties(custom);
  const GUID link = entry->GetGuid(ItemKey::LindGuid);
  // A null GUID means no link, and then CoreName and LinkInfo are not read.
  if (link != GUID_NULL) {
    CKWComPtr<IKWData> linkInfo;
    entry->GetData("LinkInfo", &linkInfo);
    pic->SetLink(link, entry->GetString("CoreName"), linkInfo);
  }
  return S_OK;
}

DWORD GetNBRichEditImageType(int picKind, const RichEditLinkRecord& link) {
  switch (picKind) {
    case 1:
      return 3;
    case 2:
      return 4;
    // The flag counts only together with a non-empty first. A default record gives 1; a flag with
    // first empty still gives 1; a value of 0 gives 5, because only 0xFFFFFFFF means unset.
    case 3:
      if ((link.flag && !link.first.IsEmpty()) || !link.second.IsEmpty() || link.value != 0xFFFFFFFFu)
        return 5;
      return 1;
    default:
      return 1;
  }
}
