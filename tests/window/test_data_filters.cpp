// The list filters: the common filter's folder and type tests (and the keyword only for arrays),
// the picture filter's rule for notes with its sink call, the group filter's group test.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/client/KWClientFixture.h"
#include "window/providers/KWDataFilters.h"

namespace {

using DataFiltersTest = KWClientFixture;

// As a condition's folder this ties the list to no single folder: items of folder 0 and notes of
// folder 5 or 77 get through under it.
constexpr DWORD kAll = 0xFFFFFFFFu;

// The text goes into both the summary and the content, so a keyword is there whichever of the two
// is searched. Category 1 keeps the item from counting as a note; Note overwrites it.
CKWComPtr<IKWData> Item(DWORD id, DWORD type, DWORD folder, const char16_t* text = u"plain words") {
  CKWComPtr<IKWData> item, summary, content;
  Util::Data::CreateKWData(&item);
  item->SetDWord(ItemKey::dwId, id);
  item->SetDWord(ItemKey::dwItemType, type);
  item->SetDWord(ItemKey::dwCategory, 1);
  item->SetDWord(ItemKey::dwFolderId, folder);
  item->GetOrCreateData(ItemKey::Summary, &summary);
  summary->SetString(ItemKey::strAbstract, text);
  item->GetOrCreateData(ItemKey::Content, &content);
  content->SetString(ItemKey::strContent, text);
  return item;
}

// A note written in the window (rich text of category 2), with `pictures` images in its draft
// (draft true) or its summary.
CKWComPtr<IKWData> Note(DWORD id, DWORD folder, size_t pictures, bool draft, const char16_t* abstract = u"") {
  CKWComPtr<IKWData> note = Item(id, ItemType_RichText, folder, abstract);
  note->SetDWord(ItemKey::dwCategory, ItemRecord::kCategoryNote);
  // Item has already made the summary, so reading it is enough, while the drafts have to be
  // created. The two holders also keep their pictures under different keys. With no pictures the
  // list still exists but is empty.
  CKWComPtr<IKWData> holder;
  if (draft)
    note->GetOrCreateData(ItemKey::Drafts, &holder);
  else
    note->GetData(ItemKey::Summary, &holder);
  CKWComPtr<IKWArray> list;
  holder->GetOrCreateArray(draft ? ItemKey::allImgList : ItemKey::PicInfos, &list);
  for (size_t i = 0; i < pictures; ++i) list->AddString(u"picture");
  return note;
}

// The scope is the key the number is stored under: dwFolderID for the picture filter, dwGroupID
// for the group filter. The same helper thus serves both.
CKWComPtr<IKWData> Condition(DWORD folder, DWORD bits, const char16_t* keyword = u"", const char* scope = "dwFolderID") {
  CKWComPtr<IKWData> c;
  Util::Data::CreateKWData(&c);
  c->SetDWord(scope, folder);
  c->SetDWord("dwBit", bits);
  c->SetString("strKeyword", keyword);
  return c;
}

// A filter comes from the factory without a condition and gets one through its second interface. A
// null condition here leaves it in that first state.
CKWComPtr<IKWDataFilter> MakeFilter(DWORD kind, IKWData* condition) {
  CKWComPtr<IKWDataFilter> filter;
  EXPECT_EQ(CreateDataFilter(kind, &filter), S_OK);
  CKWComPtr<IKWDataFilterCondition> reader = filter.As<IKWDataFilterCondition>();
  EXPECT_TRUE(reader);
  if (reader && condition) reader->ReadCondition(condition);
  return filter;
}

// Records what a filter tells about refused items.
class SinkLog : public IKWCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCallback)
  KW_END_INTERFACE_MAP()
  HRESULT Invoke(int code, IKWData* data) override {
    // The pair holds a reference to the reported tree, so a test can still look into it after
    // Match has returned.
    calls.emplace_back(code, data);
    return S_OK;
  }
  std::vector<std::pair<int, CKWComPtr<IKWData>>> calls;
};

// A null array gives an empty list, so a filter that handed out nothing compares like one that
// kept nothing.
std::vector<DWORD> Ids(IKWArray* items) {
  std::vector<DWORD> ids;
  for (size_t i = 0; items && i < items->GetCount(); ++i) {
    CKWComPtr<IKWData> item;
    items->GetData(i, &item);
    ids.push_back(item->GetDWord(ItemKey::dwId));
  }
  return ids;
}

TEST_F(DataFiltersTest, ThePictureFilterKeepsNotesByTheirCategoryAndPictures) {
  // The third and fourth cases differ only in the abstract: one picture in the summary counts
  // while the abstract is empty, and no longer once it holds words. The last case has three
  // pictures and still fails, because its condition asks for a type and not for a category of
  // notes.
  struct Case {
    const char* what;
    DWORD bits;
    CKWComPtr<IKWData> note;
    bool passes;
  } kCases[] = {
      {"picture category, two draft pictures", 0x100, Note(1, 5, 2, true), true},
      {"picture category, no draft pictures", 0x100, Note(2, 5, 0, true), false},
      {"picture category, summary pictures", 0x100, Note(3, 5, 1, false), true},
      {"picture category, an abstract that is not a picture note", 0x100, Note(4, 5, 1, false, u"words"), false},
      {"self-made category, whatever the folder", 0x800, Note(5, 77, 0, false), true},
      {"no category", 0, Note(6, 77, 0, false), true},
      {"the picture type bit", 2, Note(7, 5, 3, true), false},
  };
  for (Case& c : kCases) {
    CKWComPtr<IKWDataFilter> filter = MakeFilter(kDataFilterPicture, Condition(kAll, c.bits));
    CKWComPtr<IKWCallback> sinkRef;
    // Each case gets its own sink, so the call count starts at zero. The sink pointer below only
    // borrows the object and is valid as long as sinkRef holds it.
    KWCreateObject<SinkLog>(&sinkRef);
    SinkLog* sink = static_cast<SinkLog*>(sinkRef.get());
    EXPECT_EQ(filter->Match(c.note, sinkRef), c.passes ? S_OK : E_FAIL) << c.what;
    if (c.passes) {
      EXPECT_TRUE(sink->calls.empty()) << c.what;
    } else {
      // A refused note is reported exactly once. The report carries the very same note object, not
      // a copy, so a listener can tell by the pointer which one was turned away.
      ASSERT_EQ(sink->calls.size(), 1u) << c.what;
      EXPECT_EQ(sink->calls[0].first, -2) << c.what;
      EXPECT_EQ(sink->calls[0].second->GetDWord("dwType"), 1u) << c.what;
      CKWComPtr<IKWData> reported;
      sink->calls[0].second->GetData("filterData", &reported);
      EXPECT_EQ(reported.get(), c.note.get()) << c.what;
    }
  }
}

TEST_F(DataFiltersTest, ANonNoteThatFailsTheFolderOrTypeTestIsRefusedWithoutTheSink) {
  CKWComPtr<IKWCallback> sinkRef;
  KWCreateObject<SinkLog>(&sinkRef);
  CKWComPtr<IKWDataFilter> filter = MakeFilter(kDataFilterPicture, Condition(3, 0x100));
  // The condition asks for pictures in folder 3. The first item fails only by its type and the
  // second only by its folder, so each test is shown to refuse by itself; the third meets both.
  EXPECT_EQ(filter->Match(Item(1, ItemType_Text, 3), sinkRef), E_FAIL);  // wrong type
  EXPECT_EQ(filter->Match(Item(2, ItemType_Pic, 4), sinkRef), E_FAIL);   // wrong folder
  EXPECT_EQ(filter->Match(Item(3, ItemType_Pic, 3), sinkRef), S_OK);
  EXPECT_TRUE(static_cast<SinkLog*>(sinkRef.get())->calls.empty());
  EXPECT_EQ(filter->Match(nullptr, sinkRef), E_FAIL);
}

TEST_F(DataFiltersTest, TheKeywordTakesPartInArraysButNotInSingleItems) {
  CKWComPtr<IKWDataFilter> filter = MakeFilter(kDataFilterPicture, Condition(kAll, 0, u"needle"));
  CKWComPtr<IKWData> plain = Item(1, ItemType_Text, 0);
  CKWComPtr<IKWData> match = Item(2, ItemType_Text, 0, u"a needle in it");
  // Match passes an item without the keyword, while Filter below drops the same item from the
  // array. A caller that tests single items has to check the keyword by other means.
  EXPECT_EQ(filter->Match(plain, nullptr), S_OK);
  CKWComPtr<IKWArray> in, out;
  Util::Data::CreateKWArray(&in);
  in->AddData(plain);
  in->AddData(match);
  ASSERT_EQ(filter->Filter(in, &out, 0), S_OK);
  EXPECT_EQ(Ids(out), (std::vector<DWORD>{2}));
}

TEST_F(DataFiltersTest, AnArrayWithNothingLeftHandsOutNothing) {
  CKWComPtr<IKWDataFilter> filter = MakeFilter(kDataFilterPicture, Condition(kAll, 0));
  CKWComPtr<IKWArray> empty;
  Util::Data::CreateKWArray(&empty);
  // A marker address that is never dereferenced. It shows that a failing Filter leaves the output
  // pointer alone and does not even clear it, so callers must set it to null beforehand. A raw
  // pointer is needed, since a smart one would try to release the marker.
  IKWArray* untouched = reinterpret_cast<IKWArray*>(0x1);
  EXPECT_EQ(filter->Filter(empty, &untouched, 0), E_FAIL);
  EXPECT_EQ(untouched, reinterpret_cast<IKWArray*>(0x1));
  EXPECT_EQ(filter->Filter(nullptr, &untouched, 0), E_FAIL);
}

TEST_F(DataFiltersTest, WithoutAConditionOnlyUnfolderedItemsAndNotesPass) {
  // Folder 9 is one the store knows, so its items are not "in no folder".
  GetCollectDataCenter()->AddOrUpdateFolder(9, u"nine", 1, 1, 0);
  CKWComPtr<IKWDataFilter> filter;
  ASSERT_EQ(CreateDataFilter(kDataFilterPicture, &filter), S_OK);
  CKWComPtr<IKWData> none;
  // A missing condition is reported as success with a null tree, so callers must test the pointer
  // and not the result.
  EXPECT_EQ(filter->GetFilterData(&none), S_OK);
  EXPECT_FALSE(none);
  EXPECT_EQ(filter->Match(Item(1, ItemType_Text, 0), nullptr), S_OK);
  EXPECT_EQ(filter->Match(Item(2, ItemType_Text, 9), nullptr), E_FAIL);
  // The note lies in the same known folder 9 that had the text item refused above: notes skip the
  // folder test.
  EXPECT_EQ(filter->Match(Note(3, 9, 0, false), nullptr), S_OK);
}

TEST_F(DataFiltersTest, TheGroupFilterTestsTheGroupAndRefusesEverythingWithoutACondition) {
  CKWComPtr<IKWDataFilter> group;
  ASSERT_EQ(CreateDataFilter(kDataFilterGroup, &group), S_OK);
  CKWComPtr<IKWData> item = Item(1, ItemType_Text, 0);
  item->SetDWord(ItemKey::dwGroupId, 42);
  // The group filter is the stricter one: without a condition it refuses even an item that has a
  // group, where the picture filter still lets some through.
  EXPECT_EQ(group->Match(item, nullptr), E_FAIL);
  CKWComPtr<IKWArray> in, out;
  Util::Data::CreateKWArray(&in);
  in->AddData(item);
  EXPECT_EQ(group->Filter(in, &out, 0), E_FAIL);

  group.As<IKWDataFilterCondition>()->ReadCondition(Condition(42, 0, u"", "dwGroupID"));
  EXPECT_EQ(group->Match(item, nullptr), S_OK);
  ASSERT_EQ(group->Filter(in, &out, 0), S_OK);
  EXPECT_EQ(Ids(out), (std::vector<DWORD>{1}));
  // A second read replaces the first condition. The item of group 42, accepted a moment ago, no
  // longer fits group 43.
  group.As<IKWDataFilterCondition>()->ReadCondition(Condition(43, 0, u"", "dwGroupID"));
  EXPECT_EQ(group->Match(item, nullptr), E_FAIL);
}

TEST_F(DataFiltersTest, TheConditionIsHeldAsGivenAndReadCopiesOnlyTheFilterKeys) {
  CKWComPtr<IKWDataFilter> filter;
  ASSERT_EQ(CreateDataFilter(kDataFilterPicture, &filter), S_OK);
  CKWComPtr<IKWData> given = Condition(4, 0x10, u"k");
  given->SetDWord("dwOther", 9);
  filter->SetFilterData(given);
  CKWComPtr<IKWData> held;
  ASSERT_EQ(filter->GetFilterData(&held), S_OK);
  // SetFilterData keeps the caller's own tree, so a later change by the caller is a change to the
  // filter's condition too. ReadCondition, tested below, builds a separate tree and does not share
  // in such changes.
  EXPECT_EQ(held.get(), given.get());
  EXPECT_EQ(filter->GetFilterData(nullptr), E_FAIL);

  CKWComPtr<IKWDataFilter> fresh;
  CreateDataFilter(kDataFilterPicture, &fresh);
  fresh.As<IKWDataFilterCondition>()->ReadCondition(given);
  CKWComPtr<IKWData> copied;
  fresh->GetFilterData(&copied);
  ASSERT_TRUE(copied);
  EXPECT_NE(copied.get(), given.get());
  EXPECT_EQ(copied->GetDWord("dwFolderID"), 4u);
  EXPECT_EQ(copied->GetDWord("dwBit"), 0x10u);
  EXPECT_EQ(copied->GetString("strKeyword"), CKWStringW(u"k"));
  EXPECT_FALSE(copied->HasField("dwOther"));
}

TEST_F(DataFiltersTest, OnlyThePictureAndGroupKindsAreMade) {
  CKWComPtr<IKWDataFilter> none;
  // An unknown kind is not an error: the call succeeds and leaves the pointer null. Only a missing
  // output pointer fails.
  EXPECT_EQ(CreateDataFilter(3, &none), S_OK);
  EXPECT_FALSE(none);
  EXPECT_EQ(CreateDataFilter(1, nullptr), E_FAIL);
}

}  // namespace
