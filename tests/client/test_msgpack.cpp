/*
 * Checks message packs, link search, emoji splitting and the two face services through their
 * public calls. FullPack builds a pack with a text, a face, a picture, an emoji and a file
 * element, and ExpectFullPack reads the same values back by index, so the two must change together
 * and the order of adding matters. The pack tests take such packs through serialising, loading,
 * damage and cloning. The text and face tests stand apart and share no state with them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/granite/IKWMsgPack.h"
#include "client/granite/KWFaceService.h"
#include "client/granite/KWMsgText.h"

namespace {

// The three ids differ, so a reader that mixes up the picture's id, its link's id and the file
// element's type id fails in ExpectFullPack.
constexpr GUID kPicGuid = KWGuidLiteral("11111111-2222-3333-4444-555555555555");
constexpr GUID kLinkGuid = KWGuidLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
constexpr GUID kVoiceGuid = KWGuidLiteral("01020304-0506-0708-090A-0B0C0D0E0F10");

// EXPECT is used here because gtest's ASSERT macros return without a value, which a function with
// a result does not allow. A failure is recorded and the caller still gets the pointer, null or
// not.
CKWComPtr<IKWMsgPack> NewPack() {
  CKWComPtr<IKWMsgPack> p;
  EXPECT_EQ(S_OK, Util::Msg::CreateMsgPack(&p));
  return p;
}

CKWComPtr<IKWData> Tree(const char* key, const char16_t* value) {
  CKWComPtr<IKWData> t;
  EXPECT_EQ(S_OK, Util::Data::CreateKWData(&t));
  t->SetString(key, value);
  return t;
}

// A pack with one element of every kind the collection reads.
CKWComPtr<IKWMsgPack> FullPack() {
  // The element pointers below are released when this function returns, so from then on the pack
  // alone has to keep its elements alive.
  CKWComPtr<IKWMsgPack> pack = NewPack();
  CKWComPtr<IKWMsgTextElement> text;
  EXPECT_EQ(S_OK, pack->AddElement(KWMsgElement_Text, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text)));
  text->SetText(u"see http://a.b");
  text->SetLinkInfo(KW_GUID_MsgLinkExtension, u"platform", Tree("strUrl", u"http://a.b"));

  CKWComPtr<IKWMsgFaceElement> face;
  EXPECT_EQ(S_OK, pack->AddElement(KWMsgElement_Face, KW_IID(IKWMsgFaceElement), reinterpret_cast<void**>(&face)));
  // 170 does not fit in a signed byte, so a sign error in storing or loading the index would show.
  face->SetFaceIndex(170);

  CKWComPtr<IKWMsgPicElement> pic;
  EXPECT_EQ(S_OK, pack->AddElement(KWMsgElement_Pic, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&pic)));
  CKWComPtr<IKWData> props = Tree("strPicName", u"p.jpg");
  props->SetDWord("dwPicWidth", 640);
  pic->SetPicGuid(kPicGuid);
  pic->SetFilePath(u"/img/p.jpg");
  pic->SetTip(u"tip");
  pic->SetPicType(3);
  pic->SetProperties(props);
  pic->SetLink(kLinkGuid, u"core", Tree("strLink", u"l"));

  CKWComPtr<IKWMsgEmojiElement> emoji;
  EXPECT_EQ(S_OK, pack->AddElement(KWMsgElement_Emoji, KW_IID(IKWMsgEmojiElement), reinterpret_cast<void**>(&emoji)));
  emoji->SetFaceId(u"[e:smile01]");

  CKWComPtr<IKWMsgElement> file;
  EXPECT_EQ(S_OK, pack->AddElement(KWMsgElement_File, KW_IID(IKWMsgElement), reinterpret_cast<void**>(&file)));
  // The file element is reached through the general element interface, so its content is just a
  // type id and a data tree.
  file->SetTypeGuid(kVoiceGuid);
  file->SetElementData(Tree("FilePath", u"/v/a.amr"));
  return pack;
}

// Returns void so that ASSERT can be used. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void ExpectFullPack(IKWMsgPack* pack) {
  DWORD count = 0;
  ASSERT_EQ(S_OK, pack->GetElementCount(&count));
  ASSERT_EQ(5u, count);
  // The kinds are spelled as numbers in the order FullPack adds them, so renumbering a
  // KWMsgElement constant fails here even when saving and loading still agree with each other.
  const BYTE kinds[] = {1, 2, 3, 13, 7};
  for (DWORD i = 0; i < count; ++i) {
    BYTE t = 0;
    EXPECT_EQ(S_OK, pack->GetElementType(i, &t));
    EXPECT_EQ(kinds[i], t);
  }

  CKWComPtr<IKWMsgTextElement> text;
  ASSERT_EQ(S_OK, pack->GetElement(0, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text)));
  CKWStringW s, name;
  GUID id = GUID_NULL;
  CKWComPtr<IKWData> link;
  text->GetText(&s);
  EXPECT_EQ(u"see http://a.b", s.str());
  ASSERT_EQ(S_OK, text->GetLinkInfo(&id, &name, &link));
  EXPECT_EQ(KW_GUID_MsgLinkExtension, id);
  EXPECT_EQ(u"platform", name.str());
  ASSERT_TRUE(link);
  EXPECT_EQ(u"http://a.b", link->GetString("strUrl").str());

  CKWComPtr<IKWMsgFaceElement> face;
  ASSERT_EQ(S_OK, pack->GetElement(1, KW_IID(IKWMsgFaceElement), reinterpret_cast<void**>(&face)));
  BYTE index = 0;
  face->GetFaceIndex(&index);
  EXPECT_EQ(170, index);

  CKWComPtr<IKWMsgPicElement> pic;
  ASSERT_EQ(S_OK, pack->GetElement(2, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&pic)));
  GUID g = GUID_NULL;
  // The variable g is reused for the picture, link and type ids. As the expected ids differ, a
  // getter that leaves it untouched is caught by the next comparison.
  pic->GetPicGuid(&g);
  EXPECT_EQ(kPicGuid, g);
  pic->GetFilePath(&s);
  EXPECT_EQ(u"/img/p.jpg", s.str());
  pic->GetTip(&s);
  EXPECT_EQ(u"tip", s.str());
  DWORD type = 0;
  pic->GetPicType(&type);
  EXPECT_EQ(3u, type);
  CKWComPtr<IKWData> props;
  ASSERT_EQ(S_OK, pic->GetProperties(&props));
  EXPECT_EQ(640u, props->GetDWord("dwPicWidth"));
  EXPECT_EQ(u"p.jpg", props->GetString("strPicName").str());
  CKWComPtr<IKWData> linkInfo;
  pic->GetLink(&g, &name, &linkInfo);
  EXPECT_EQ(kLinkGuid, g);
  EXPECT_EQ(u"core", name.str());
  ASSERT_TRUE(linkInfo);
  EXPECT_EQ(u"l", linkInfo->GetString("strLink").str());

  CKWComPtr<IKWMsgEmojiElement> emoji;
  ASSERT_EQ(S_OK, pack->GetElement(3, KW_IID(IKWMsgEmojiElement), reinterpret_cast<void**>(&emoji)));
  emoji->GetFaceId(&s);
  EXPECT_EQ(u"[e:smile01]", s.str());

  CKWComPtr<IKWMsgElement> file;
  ASSERT_EQ(S_OK, pack->GetElement(4, KW_IID(IKWMsgElement), reinterpret_cast<void**>(&file)));
  file->GetTypeGuid(&g);
  EXPECT_EQ(kVoiceGuid, g);
  CKWComPtr<IKWData> data;
  ASSERT_EQ(S_OK, file->GetElementData(&data));
  EXPECT_EQ(u"/v/a.amr", data->GetString("FilePath").str());
}

TEST(MsgPack, EveryElementKindSurvivesSerialiseAndLoad) {
  CKWComPtr<IKWMsgPack> pack = FullPack();
  CKWComPtr<IKWBuffer> bytes;
  ASSERT_EQ(S_OK, pack->Serialize(&bytes));
  CKWComPtr<IKWMsgPack> back = NewPack();
  // Load goes into a separate new pack, so nothing read back can come from the elements FullPack
  // set.
  ASSERT_EQ(S_OK, back->Load(bytes->GetData(), bytes->GetSize()));
  ExpectFullPack(back);

  // The loaded pack serialises to the same bytes.
  std::vector<uint8_t> again;
  // This compares two things at once: that loading loses nothing which serialising writes, and
  // that SerializeTo and Serialize produce the same bytes.
  ASSERT_EQ(S_OK, back->SerializeTo(&again));
  EXPECT_EQ(std::vector<uint8_t>(bytes->GetData(), bytes->GetData() + bytes->GetSize()), again);
}

TEST(MsgPack, ElementsAnswerOnlyTheInterfaceOfTheirKind) {
  CKWComPtr<IKWMsgPack> pack = FullPack();
  // Index 4 answers to the general interface but not to the emoji one, and index 9 lies past the
  // five elements, which is E_INVALIDARG and not E_NOINTERFACE.
  const struct {
    DWORD index;
    const IID* iid;
    HRESULT hr;
  } cases[] = {
      {0, &KW_IID(IKWMsgTextElement), S_OK},   {0, &KW_IID(IKWMsgFaceElement), E_NOINTERFACE},
      {1, &KW_IID(IKWMsgPicElement), E_NOINTERFACE}, {2, &KW_IID(IKWMsgPicElement), S_OK},
      {3, &KW_IID(IKWMsgTextElement), E_NOINTERFACE}, {4, &KW_IID(IKWMsgEmojiElement), E_NOINTERFACE},
      {4, &KW_IID(IKWMsgElement), S_OK},       {9, &KW_IID(IKWMsgElement), E_INVALIDARG},
  };
  for (const auto& c : cases) {
    // Starts as a non-null marker, so the null check below passes only if a failing GetElement
    // clears the out pointer itself.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(c.hr, pack->GetElement(c.index, *c.iid, &p)) << c.index;
    // A successful GetElement hands over a reference through a raw pointer, which has to be
    // released by hand as no smart pointer holds it.
    if (SUCCEEDED(c.hr)) static_cast<IUnknown*>(p)->Release();
    else EXPECT_EQ(nullptr, p);
  }
  // A kind without a text interface is not added when asked for one.
  void* p = nullptr;
  // The count below must still be 5: the interface has to be settled before the element joins the
  // pack, or a refused call would leave a sixth element behind.
  EXPECT_EQ(E_NOINTERFACE, pack->AddElement(KWMsgElement_Face, KW_IID(IKWMsgTextElement), &p));
  DWORD count = 0;
  pack->GetElementCount(&count);
  EXPECT_EQ(5u, count);
}

TEST(MsgPack, TruncatedOrForeignBytesAreRefusedAndLeaveThePack) {
  std::vector<uint8_t> good;
  ASSERT_EQ(S_OK, FullPack()->SerializeTo(&good));
  CKWComPtr<IKWMsgPack> target = NewPack();
  CKWComPtr<IKWMsgTextElement> keep;
  // The target holds one element before the bad loads, so a Load that clears or fills the pack
  // before it has checked all bytes would be noticed.
  target->AddElement(KWMsgElement_Text, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&keep));
  keep->SetText(u"kept");

  // Tries each proper prefix, from zero bytes up to one byte short of the whole.
  for (size_t n = 0; n < good.size(); ++n) {
    ASSERT_EQ(KW_E_BADFORMAT, target->Load(good.data(), n)) << "prefix " << n;
  }
  struct Damage {
    const char* name;
    void (*apply)(std::vector<uint8_t>&);
  };
  // The good pack has five elements and stores the count low byte first from byte 6. Setting byte
  // 6 to 6 asks for one element too many, and setting byte 9 to 0x7F makes the count 0x7F000005.
  // The extra byte at the end shows that Load must use up its input exactly.
  const Damage cases[] = {
      {"magic", [](std::vector<uint8_t>& v) { v[0] = 'X'; }},
      {"version", [](std::vector<uint8_t>& v) { v[4] = 2; }},
      {"count too high", [](std::vector<uint8_t>& v) { v[6] = 6; }},
      {"huge count", [](std::vector<uint8_t>& v) { v[9] = 0x7F; }},
      {"bytes left over", [](std::vector<uint8_t>& v) { v.push_back(0); }},
      {"first body length past the end", [](std::vector<uint8_t>& v) { v[14] = 0x7F; }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    c.apply(bad);
    EXPECT_EQ(KW_E_BADFORMAT, target->Load(bad.data(), bad.size())) << c.name;
  }
  // The count is read from the pack and the text through the pointer held since before the loads,
  // so both the list and the element must be untouched.
  DWORD count = 0;
  target->GetElementCount(&count);
  ASSERT_EQ(1u, count);
  CKWStringW s;
  keep->GetText(&s);
  EXPECT_EQ(u"kept", s.str());

  // An empty pack is valid.
  std::vector<uint8_t> empty;
  ASSERT_EQ(S_OK, NewPack()->SerializeTo(&empty));
  // The target goes from one element to none, so a successful Load replaces the content and does
  // not add to it.
  EXPECT_EQ(S_OK, target->Load(empty.data(), empty.size()));
  target->GetElementCount(&count);
  EXPECT_EQ(0u, count);
}

TEST(MsgPack, CloneIsDeepAndStoredTreesAreCopies) {
  CKWComPtr<IKWMsgPack> pack = NewPack();
  CKWComPtr<IKWMsgPicElement> pic;
  pack->AddElement(KWMsgElement_Pic, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&pic));
  CKWComPtr<IKWData> props = Tree("k", u"one");
  pic->SetProperties(props);
  // The caller's tree is changed after SetProperties. The value read further down is still "one",
  // so the element must have taken a copy.
  props->SetString("k", u"changed by the caller");

  CKWComPtr<IKWMsgPack> copy;
  ASSERT_EQ(S_OK, pack->Clone(&copy));
  CKWComPtr<IKWData> live;
  pic->GetProperties(&live);
  EXPECT_EQ(u"one", live->GetString("k").str());
  // Edits the original's tree after the clone was made. If the clone shared trees with its source,
  // the copy would read "two" below.
  live->SetString("k", u"two");

  CKWComPtr<IKWMsgPicElement> copiedPic;
  ASSERT_EQ(S_OK, copy->GetElement(0, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&copiedPic)));
  CKWComPtr<IKWData> copiedProps;
  copiedPic->GetProperties(&copiedProps);
  EXPECT_EQ(u"one", copiedProps->GetString("k").str());

  ASSERT_EQ(S_OK, pack->RemoveElement(0));
  // The first removal emptied the pack, so index 0 is now out of range. The clone keeps its own
  // element list and still counts one.
  EXPECT_EQ(E_INVALIDARG, pack->RemoveElement(0));
  DWORD count = 0;
  copy->GetElementCount(&count);
  EXPECT_EQ(1u, count);
}

std::vector<std::u16string> Links(const char16_t* text) {
  std::vector<KWUrlRange> ranges;
  int n = Util::Msg::GetUrlPosition(text, &ranges);
  EXPECT_EQ(static_cast<size_t>(n), ranges.size());
  std::u16string t(text);
  std::vector<std::u16string> out;
  for (const auto& r : ranges) out.push_back(t.substr(r.start, r.end - r.start + 1));
  return out;
}

TEST(UrlPosition, FindsLinksWithInclusiveEnds) {
  using V = std::vector<std::u16string>;
  // Prefixes match in either case. A closing comma, full stop or bracket is left out of the link,
  // and a non-ASCII character ends it. A letter directly before the prefix, as in xhttp, prevents
  // a match, and a prefix with nothing usable after it is no link.
  const struct {
    const char16_t* text;
    V links;
  } cases[] = {
      {u"http://a.b", {u"http://a.b"}},
      {u"go to www.x.org/p?q=1 now", {u"www.x.org/p?q=1"}},
      {u"HTTPS://A.B/c, and ftp.site.net.", {u"HTTPS://A.B/c", u"ftp.site.net"}},
      {u"mailto:me@x.y", {u"mailto:me@x.y"}},
      {u"(see http://a.b/x)", {u"http://a.b/x"}},
      {u"\u6587http://a.b\u6587", {u"http://a.b"}},
      {u"xhttp://a.b", {}},
      {u"http:// nothing", {}},
      {u"www.", {}},
      {u"plain text", {}},
      {u"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.links, Links(c.text)) << KWToUtf8(c.text);

  std::vector<KWUrlRange> r;
  ASSERT_EQ(1, Util::Msg::GetUrlPosition(u"ab http://x.y", &r));
  EXPECT_EQ(3, r[0].start);
  EXPECT_EQ(12, r[0].end);
  // The vector still holds the range from the call before, so a null text must clear it as well as
  // return 0.
  EXPECT_EQ(0, Util::Msg::GetUrlPosition(nullptr, &r));
  EXPECT_TRUE(r.empty());
}

TEST(EmojiText, CutsTextAtFaceKeys) {
  // The flag is true for a face key. A failed key does not split the text: the third case has one
  // key without a name, one with a space and one unclosed, and all of it stays a single piece. In
  // the fourth, the match starts at the inner bracket and the outer ones become text.
  const struct {
    const char16_t* text;
    std::vector<std::pair<bool, std::u16string>> pieces;
  } cases[] = {
      {u"hi [e:smile01] there", {{false, u"hi "}, {true, u"[e:smile01]"}, {false, u" there"}}},
      {u"[e:a][e:b]", {{true, u"[e:a]"}, {true, u"[e:b]"}}},
      {u"[e:] [e:x y] [e:ok", {{false, u"[e:] [e:x y] [e:ok"}}},
      {u"[[e:z]]", {{false, u"["}, {true, u"[e:z]"}, {false, u"]"}}},
      {u"no faces", {{false, u"no faces"}}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    std::vector<KWEmojiPiece> pieces;
    int n = Util::Msg::ParseEmojiText(c.text, &pieces);
    ASSERT_EQ(c.pieces.size(), pieces.size()) << KWToUtf8(c.text);
    EXPECT_EQ(static_cast<int>(pieces.size()), n);
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(c.pieces[i].first, pieces[i].isEmoji) << KWToUtf8(c.text) << " piece " << i;
      EXPECT_EQ(c.pieces[i].second, pieces[i].text.str()) << KWToUtf8(c.text) << " piece " << i;
    }
  }
  // A key longer than 64 characters is plain text.
  std::u16string longKey = u"[e:" + std::u16string(65, u'a') + u"]";
  std::vector<KWEmojiPiece> pieces;
  Util::Msg::ParseEmojiText(longKey.c_str(), &pieces);
  ASSERT_EQ(1u, pieces.size());
  EXPECT_FALSE(pieces[0].isEmoji);
}

TEST(FaceServices, ShortcutTableHandsOutCopies) {
  CKWComPtr<IKWFaceShortcutService> faces;
  ASSERT_EQ(S_OK, KWCreateFaceShortcutService(&faces));
  CKWComPtr<IKWData> info = Tree("strShortcut", u"/smile");
  info->SetDWord("dwFaceIndex", 14);
  ASSERT_EQ(S_OK, faces->SetFaceInfo(u"14", info));
  // Changes the caller's tree after it was stored; the table must still answer /smile.
  info->SetString("strShortcut", u"changed");

  CKWComPtr<IKWData> got;
  ASSERT_EQ(S_OK, faces->GetFaceInfo(u"14", -1, &got));
  EXPECT_EQ(u"/smile", got->GetString("strShortcut").str());
  EXPECT_EQ(14u, got->GetDWord("dwFaceIndex"));
  // Now the tree that was handed out is changed. The second read must not see it, so each
  // GetFaceInfo has to return a fresh copy.
  got->SetString("strShortcut", u"x");
  CKWComPtr<IKWData> again;
  faces->GetFaceInfo(u"14", -1, &again);
  EXPECT_EQ(u"/smile", again->GetString("strShortcut").str());

  CKWComPtr<IKWData> none;
  EXPECT_EQ(E_FAIL, faces->GetFaceInfo(u"15", -1, &none));
  EXPECT_FALSE(none);
  EXPECT_EQ(E_INVALIDARG, faces->SetFaceInfo(u"", info));
  EXPECT_EQ(S_OK, faces->RemoveFace(u"14"));
  EXPECT_EQ(E_FAIL, faces->GetFaceInfo(u"14", -1, &none));
}

TEST(FaceServices, ManagerStartsUnloadedAndCountsLoads) {
  CKWComPtr<IKWFaceManagerService> mgr;
  ASSERT_EQ(S_OK, KWCreateFaceManagerService(&mgr));
  // E_FAIL is the answer for "not loaded" here, not a sign that the call itself went wrong.
  EXPECT_EQ(E_FAIL, mgr->GetLoadState());
  EXPECT_EQ(S_OK, mgr->LoadFaces());
  EXPECT_EQ(S_OK, mgr->GetLoadState());
  EXPECT_EQ(1u, mgr->GetLoadCount());
  // Dropping the loaded state leaves the count alone: it counts loads done, not whether faces are
  // loaded now.
  mgr->SetLoaded(false);
  EXPECT_EQ(E_FAIL, mgr->GetLoadState());
  EXPECT_EQ(1u, mgr->GetLoadCount());
}

}  // namespace
