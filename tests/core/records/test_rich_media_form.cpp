/*
 * Checks how text and picture items are rewritten in place into the rich media layout, how a
 * picture entry becomes a message pack element, and how an image type is picked for the rich edit.
 * The conversion tests build an item tree, convert it and walk the result from Content down to its
 * sections. The pack test appends one entry twice and reads both elements back.
 */
#include <gtest/gtest.h>

#include "core/records/ItemRecord.h"
#include "core/records/RichMediaForm.h"

namespace {

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> d;
  EXPECT_EQ(S_OK, Util::Data::CreateKWData(&d));
  return d;
}

// The conversion changes Content from a string into a data node, so the text must be read before
// it is replaced. The text ends up twice, as Text on the node and as strContent inside the
// section, and the face flag is copied to both levels.
TEST(RichMediaFormTest, TextBecomesOneTextSection) {
  CKWComPtr<IKWData> item = NewTree();
  item->SetBool(ItemKey::IsHasFace, true);
  item->SetString(ItemKey::Content, u"hello");
  // Starting from 2 shows that the conversion really writes category 1.
  item->SetDWord(ItemKey::dwCategory, 2);
  ASSERT_EQ(S_OK, TextContentToRichMedia(item));

  EXPECT_EQ(1u, item->GetDWord(ItemKey::dwCategory));
  CKWComPtr<IKWData> content, section, sectionContent;
  CKWComPtr<IKWArray> sections;
  ASSERT_EQ(S_OK, item->GetData(ItemKey::Content, &content));
  EXPECT_TRUE(content->GetBool(ItemKey::IsHasFace));
  EXPECT_EQ(u"hello", content->GetString(ItemKey::Text).str());
  ASSERT_EQ(S_OK, content->GetArray(ItemKey::RichMedias, &sections));
  ASSERT_EQ(size_t(1), sections->GetCount());
  ASSERT_EQ(S_OK, sections->GetData(0, &section));
  EXPECT_EQ(1u, section->GetDWord(ItemKey::RichMediaType));
  ASSERT_EQ(S_OK, section->GetData(ItemKey::Content, &sectionContent));
  EXPECT_EQ(u"hello", sectionContent->GetString(ItemKey::strContent).str());
  EXPECT_TRUE(sectionContent->GetBool(ItemKey::IsHasFace));
}

// The old Content node is the picture entry itself. After conversion it sits in PicInfos under a
// new Content node, with its fields intact.
TEST(RichMediaFormTest, PictureBecomesOnePictureSectionOverItsEntry) {
  CKWComPtr<IKWData> item = NewTree();
  CKWComPtr<IKWData> entry;
  item->GetOrCreateData(ItemKey::Content, &entry);
  entry->SetString(ItemKey::PicName, u"p.png");
  ASSERT_EQ(S_OK, PicContentToRichMedia(item));

  EXPECT_EQ(1u, item->GetDWord(ItemKey::dwCategory));
  CKWComPtr<IKWData> content, section, pic;
  CKWComPtr<IKWArray> sections, pics;
  ASSERT_EQ(S_OK, item->GetData(ItemKey::Content, &content));
  // The kind check proves the flag is stored. The read below passes true as its default, so a
  // missing flag could not pass for false.
  EXPECT_EQ(KWDataKind::Bool, content->GetKind(ItemKey::IsHasFace));
  EXPECT_FALSE(content->GetBool(ItemKey::IsHasFace, true));
  ASSERT_EQ(S_OK, content->GetArray(ItemKey::RichMedias, &sections));
  ASSERT_EQ(size_t(1), sections->GetCount());
  sections->GetData(0, &section);
  EXPECT_EQ(3u, section->GetDWord(ItemKey::RichMediaType));
  // The section's Content is the number 0 here, matching the entry's position in PicInfos, not a
  // nested node as in a text section. The default of 99 separates a stored 0 from a missing value.
  EXPECT_EQ(0u, section->GetDWord(ItemKey::Content, 99));
  ASSERT_EQ(S_OK, content->GetArray(ItemKey::PicInfos, &pics));
  ASSERT_EQ(size_t(1), pics->GetCount());
  pics->GetData(0, &pic);
  EXPECT_EQ(u"p.png", pic->GetString(ItemKey::PicName).str());
}

TEST(RichMediaFormTest, PictureElementCarriesTheEntry) {
  const GUID image = KWGuidLiteral("11111111-2222-3333-4444-555555555555");
  const GUID link = KWGuidLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
  CKWComPtr<IKWData> entry = NewTree();
  entry->SetGuid(ItemKey::ImageGuid, image);
  entry->SetString(ItemKey::PicRealPath, u"/p/a.png");
  entry->SetString("Tip", u"tip");
  CKWComPtr<IKWData> custom, linkInfo;
  entry->GetOrCreateData(ItemKey::CustomeData, &custom);
  custom->SetDWord(ItemKey::dwPicWidth, 64);

  CKWComPtr<IKWMsgPack> pack;
  ASSERT_EQ(S_OK, Util::Msg::CreateMsgPack(&pack));
  // The entry gains its link only after this call, so element 0 must stay without one while
  // element 1 carries it.
  ASSERT_EQ(S_OK, AppendPicToMsgPack(pack, entry));  // no link
  entry->SetGuid(ItemKey::LindGuid, link);
  entry->SetString("CoreName", u"core");
  entry->GetOrCreateData("LinkInfo", &linkInfo);
  linkInfo->SetString("strUrl", u"http://l");
  ASSERT_EQ(S_OK, AppendPicToMsgPack(pack, entry));
  // A null entry is refused and adds nothing, which the count of 2 below confirms.
  EXPECT_EQ(E_FAIL, AppendPicToMsgPack(pack, nullptr));

  DWORD count = 0;
  pack->GetElementCount(&count);
  ASSERT_EQ(2u, count);
  for (DWORD i = 0; i < count; ++i) {
    // Declared inside the loop so that each pass starts with an empty pointer and no values left
    // from the previous element.
    CKWComPtr<IKWMsgPicElement> pic;
    ASSERT_EQ(S_OK, pack->GetElement(i, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&pic)));
    GUID g = GUID_NULL;
    CKWStringW s;
    DWORD type = 0;
    pic->GetPicGuid(&g);
    EXPECT_EQ(image, g);
    pic->GetFilePath(&s);
    EXPECT_EQ(u"/p/a.png", s.str());
    pic->GetTip(&s);
    EXPECT_EQ(u"tip", s.str());
    pic->GetPicType(&type);
    EXPECT_EQ(3u, type);
    CKWComPtr<IKWData> props;
    ASSERT_EQ(S_OK, pic->GetProperties(&props));
    // The element's properties come from the entry's CustomeData node.
    EXPECT_EQ(64u, props->GetDWord(ItemKey::dwPicWidth));

    GUID linkGuid = GUID_NULL;
    CKWStringW core;
    CKWComPtr<IKWData> info;
    pic->GetLink(&linkGuid, &core, &info);
    if (i == 0) {
      EXPECT_EQ(GUID_NULL, linkGuid);
    } else {
      EXPECT_EQ(link, linkGuid);
      EXPECT_EQ(u"core", core.str());
      ASSERT_TRUE(info);
      EXPECT_EQ(u"http://l", info->GetString("strUrl").str());
    }
  }
}

// Kinds 1 and 2 map to types 3 and 4 in the rows without a link. Kind 3 gives 5 when the link
// counts as present and 1 otherwise; a link counts through its second text, its value, or its flag
// together with the first text. The flag alone is not enough: flagWithoutText gives 1, flagged
// gives 5. Kinds 0 and 4 give 1, and for kind 0 that holds even with a flagged link.
TEST(RichMediaFormTest, RichEditImageTypeByKindAndLink) {
  const RichEditLinkRecord none;
  RichEditLinkRecord flagged;
  flagged.flag = TRUE;
  flagged.first = u"f";
  RichEditLinkRecord flagWithoutText;
  flagWithoutText.flag = TRUE;
  RichEditLinkRecord second;
  second.second = u"s";
  RichEditLinkRecord valued;
  valued.value = 3;
  struct Case {
    int kind;
    const RichEditLinkRecord* link;
    DWORD type;
  } cases[] = {
      {1, &none, 3},   {2, &none, 4},   {3, &none, 1},    {3, &flagged, 5}, {3, &flagWithoutText, 1},
      {3, &second, 5}, {3, &valued, 5}, {0, &flagged, 1}, {4, &none, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.type, GetNBRichEditImageType(c.kind, *c.link)) << c.kind;
}

}  // namespace
