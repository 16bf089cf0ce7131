// The default logic object's own work: the cover-picture download records, the application of
// finished downloads to an item, and the two picture callbacks that tell the window.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreServices.h"
#include "logic/LogicBase.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/logic/suite_classes.h"

namespace {

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> tree;
  Util::Data::CreateKWData(&tree);
  return tree;
}

// A picture entry of PicInfos, its server address and size in CustomeData.
void AddPicture(IKWArray* pictures, const char16_t* url, DWORD width, DWORD height, bool withCustom = true) {
  CKWComPtr<IKWData> pic;
  pictures->AddNewData(&pic);
  if (!withCustom) return;
  CKWComPtr<IKWData> custom;
  pic->GetOrCreateData(ItemKey::CustomeData, &custom);
  custom->SetString(ItemKey::strUrl, url);
  custom->SetString(ItemKey::strPicName, u"cover.png");
  custom->SetDWord(ItemKey::dwSrcType, 1);
  custom->SetDWord(ItemKey::dwPicWidth, width);
  custom->SetDWord(ItemKey::dwPicHeight, height);
}

class LogicBaseTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // The classes have to be registered before CoreCreateObject can make the logic object below.
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), LogicSuiteClasses());
    manager_ = std::make_unique<RecordingTrovaryMgr>();
    ASSERT_TRUE(CoreCreateObject(KW_IID(IKWCollectionLogic), &logic_));
    store_ = GetCollectDataCenter();
  }
  void TearDown() override {
    // The logic object goes first. The loops then finish queued work while the manager and the
    // classes still exist, and the client itself is taken down last.
    logic_.Release();
    client().RunLoopsUntilIdle();
    manager_.reset();
    classes_.reset();
    KWClientFixture::TearDown();
  }
  // A stored link item; `pictures` (may be null) becomes its Summary.PicInfos.
  DWORD AddItem(bool withSummary, IKWArray* pictures) {
    CKWComPtr<IKWData> item = NewTree();
    ItemRecord::InitNewLocalItem(item, ItemType_Link);
    if (withSummary) {
      CKWComPtr<IKWData> summary;
      item->GetOrCreateData(ItemKey::Summary, &summary);
      if (pictures) summary->SetArray(ItemKey::PicInfos, pictures);
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Link, item, TRUE));
    return item->GetDWord(ItemKey::dwId);
  }
  // An unknown id gives a null pointer, which callers have to check before use.
  CKWComPtr<IKWData> Stored(DWORD lid) {
    CKWComPtr<IKWData> item;
    store_->GetItemData(lid, &item);
    return item;
  }
  // The kinds come in the order of the calls, so a comparison with a list checks both their number
  // and their sequence.
  std::vector<DWORD> RefreshKinds(DWORD lid) const {
    std::vector<DWORD> kinds;
    for (const auto& call : manager_->Named("RefreshItem"))
      if (call.lid == lid) kinds.push_back(call.kind);
    return kinds;
  }
  // The picture callbacks are called on the class itself, as the tests have no transfer to trigger
  // them.
  CLogicBase* Base() { return static_cast<CLogicBase*>(logic_.get()); }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::unique_ptr<RecordingTrovaryMgr> manager_;
  CKWComPtr<IKWCollectionLogic> logic_;
  // Borrowed from the data center, so TearDown does not release it.
  CKWCollectDataCenter* store_ = nullptr;
};

// The 300 by 200 picture is chosen over the 100 by 40 one, although it comes second. Equal calls
// are not merged: each adds a record with a target path of its own.
TEST_F(LogicBaseTest, CoverDownloadAppendsOneRecordPerCallForTheLargestPicture) {
  CKWComPtr<IKWArray> pictures;
  Util::Data::CreateKWArray(&pictures);
  AddPicture(pictures, u"http://pics/small/", 100, 40);
  AddPicture(pictures, u"http://pics/large/", 300, 200);
  const DWORD lid = AddItem(true, pictures);

  logic_->DownloadPictures(lid, 280);
  logic_->DownloadPictures(lid, 280);
  client().RunLoopsUntilIdle();

  CKWComPtr<IKWArray> downloads;
  ASSERT_EQ(S_OK, Stored(lid)->GetArray(ItemKey::ToDownFiles, &downloads)) << "created when missing";
  ASSERT_EQ(2u, downloads->GetCount());
  std::set<std::u16string> paths;
  for (size_t i = 0; i < 2; ++i) {
    CKWComPtr<IKWData> entry;
    downloads->GetData(i, &entry);
    EXPECT_EQ(u"http://pics/large/", entry->GetString(ItemKey::strUrl).str());
    EXPECT_EQ(280u, entry->GetDWord(ItemKey::dwSize));
    EXPECT_EQ(1u, entry->GetDWord(ItemKey::dwPicType));
    const std::u16string path = entry->GetString(ItemKey::strLocalPathToSave).str();
    EXPECT_NE(std::u16string::npos, path.find(u".png")) << "the picture name's extension";
    paths.insert(path);
  }
  EXPECT_EQ(2u, paths.size()) << "a fresh target per call";
  CKWComPtr<IKWData> cover;
  pictures->GetData(1, &cover);
  // The requested size is also noted on the chosen picture, because a finished download is later
  // matched by address and size.
  EXPECT_EQ(280u, cover->GetDWord(ItemKey::dwDownloadSize));
}

TEST_F(LogicBaseTest, CoverDownloadAnswersByWhatTheItemLacks) {
  CKWComPtr<IKWArray> bare;
  Util::Data::CreateKWArray(&bare);
  AddPicture(bare, u"", 0, 0, /*withCustom=*/false);
  // The items are stored while the table is being built, so the ids are real. Having no pictures
  // is S_OK, as there is nothing to do, whereas a cover without CustomeData is an error.
  const struct {
    const char* name;
    DWORD lid;
    HRESULT expected;
  } kCases[] = {
      {"unknown item", 4242, E_FAIL},
      {"no Summary", AddItem(false, nullptr), E_FAIL},
      {"no pictures", AddItem(true, nullptr), S_OK},
      {"cover without CustomeData", AddItem(true, bare), E_FAIL},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, logic_->DownloadPictures(c.lid, 140)) << c.name;
    CKWComPtr<IKWData> item = Stored(c.lid);
    // The unknown id has no item to look into, so its return value is all that is checked.
    if (item) {
      EXPECT_FALSE(item->HasField(ItemKey::ToDownFiles)) << c.name << ": no download record";
    }
  }
}

// A finished file belongs to a picture if both address and size agree. With 140 noted on the
// picture, the record of size 140 sets its path and the one of size 999 does not, but both paths
// are added to RelatedFiles.
TEST_F(LogicBaseTest, FinishedDownloadsGoToTheirPicturesAndTheRelatedFiles) {
  CKWComPtr<IKWArray> pictures;
  Util::Data::CreateKWArray(&pictures);
  AddPicture(pictures, u"http://pics/a/", 100, 100);
  CKWComPtr<IKWData> pic;
  pictures->GetData(0, &pic);
  pic->SetDWord(ItemKey::dwDownloadSize, 140);
  const DWORD lid = AddItem(true, pictures);
  CKWComPtr<IKWData> item = Stored(lid);

  CKWComPtr<IKWArray> done;
  Util::Data::CreateKWArray(&done);
  CKWComPtr<IKWData> hit;
  done->AddNewData(&hit);
  hit->SetString(ItemKey::strUrl, u"http://pics/a/");
  hit->SetDWord(ItemKey::dwSize, 140);
  hit->SetString(ItemKey::strLocalPathToSave, u"TrovaryImagePath:hit.png");
  CKWComPtr<IKWData> miss;
  done->AddNewData(&miss);
  miss->SetString(ItemKey::strUrl, u"http://pics/a/");
  miss->SetDWord(ItemKey::dwSize, 999);
  miss->SetString(ItemKey::strLocalPathToSave, u"TrovaryImagePath:miss.png");

  ASSERT_EQ(S_OK, logic_->CollectToDownFiles(item, done));
  EXPECT_EQ(u"TrovaryImagePath:hit.png", pic->GetString(ItemKey::PicRealPath).str());
  CKWComPtr<IKWArray> related;
  ASSERT_EQ(S_OK, item->GetArray(ItemKey::RelatedFiles, &related));
  ASSERT_EQ(2u, related->GetCount());
  EXPECT_EQ(u"TrovaryImagePath:hit.png", related->GetString(0).str());
  EXPECT_EQ((std::vector<DWORD>{2}), RefreshKinds(lid));

  // Nothing matches: the pictures stay as they were, the window is still told.
  CKWComPtr<IKWData> other;
  // This entry has neither an address nor a size, so no finished record may give it a path.
  pictures->AddNewData(&other);
  EXPECT_EQ(S_OK, logic_->CollectToDownFiles(item, done));
  EXPECT_FALSE(other->HasField(ItemKey::PicRealPath));
  EXPECT_EQ((std::vector<DWORD>{2, 2}), RefreshKinds(lid));
}

// Each call lacks one thing: the item, the list of files, or the Summary. All three are refused
// before the window is told.
TEST_F(LogicBaseTest, ApplyingDownloadsNeedsAnItemWithSummary) {
  CKWComPtr<IKWArray> done;
  Util::Data::CreateKWArray(&done);
  EXPECT_EQ(E_FAIL, logic_->CollectToDownFiles(nullptr, done));
  EXPECT_EQ(E_FAIL, logic_->CollectToDownFiles(NewTree(), nullptr));
  EXPECT_EQ(E_FAIL, logic_->CollectToDownFiles(NewTree(), done)) << "no Summary";
  EXPECT_EQ(0u, manager_->Count("RefreshItem"));
}

// The result is looked at before the data, so a failure with null data is S_OK while a success
// with null data is E_FAIL. Of the successful steps tried, step 1 is ignored and step 2 refreshes
// the item with kind 4.
TEST_F(LogicBaseTest, ItemPicturesCallbackTellsTheWindowOnlyForADownloadThatWorked) {
  CKWComPtr<IKWData> item = NewTree();
  item->SetDWord(ItemKey::dwId, 31);
  EXPECT_EQ(S_OK, Base()->OnItemPicturesDone(-1, 2, item));
  EXPECT_EQ(S_OK, Base()->OnItemPicturesDone(-1, 2, nullptr)) << "a failure is not looked at";
  EXPECT_EQ(E_FAIL, Base()->OnItemPicturesDone(0, 2, nullptr));
  EXPECT_EQ(S_OK, Base()->OnItemPicturesDone(0, 1, item));
  EXPECT_TRUE(RefreshKinds(31).empty());
  EXPECT_EQ(S_OK, Base()->OnItemPicturesDone(0, 2, item));
  EXPECT_EQ((std::vector<DWORD>{4}), RefreshKinds(31));
}

TEST_F(LogicBaseTest, CoverCallbackAppliesTheItemsDownloadsAfterASuccessfulStep) {
  CKWComPtr<IKWArray> pictures;
  Util::Data::CreateKWArray(&pictures);
  AddPicture(pictures, u"http://pics/c/", 10, 10);
  CKWComPtr<IKWData> pic;
  pictures->GetData(0, &pic);
  pic->SetDWord(ItemKey::dwDownloadSize, 280);
  const DWORD lid = AddItem(true, pictures);
  CKWComPtr<IKWData> item = Stored(lid);
  CKWComPtr<IKWArray> downloads;
  item->GetOrCreateArray(ItemKey::ToDownFiles, &downloads);
  CKWComPtr<IKWData> entry;
  downloads->AddNewData(&entry);
  entry->SetString(ItemKey::strUrl, u"http://pics/c/");
  entry->SetDWord(ItemKey::dwSize, 280);
  entry->SetString(ItemKey::strLocalPathToSave, u"TrovaryImagePath:c.png");

  EXPECT_EQ(E_FAIL, Base()->OnCoverPictureDone(0, 2, nullptr));
  EXPECT_EQ(S_OK, Base()->OnCoverPictureDone(-1, 2, item));
  EXPECT_EQ(S_OK, Base()->OnCoverPictureDone(0, 3, item));
  // Neither a failed step 2 nor a successful step 3 may apply the files, so the path is still
  // missing just before the call that counts.
  EXPECT_FALSE(pic->HasField(ItemKey::PicRealPath));
  EXPECT_EQ(S_OK, Base()->OnCoverPictureDone(0, 2, item));
  EXPECT_EQ(u"TrovaryImagePath:c.png", pic->GetString(ItemKey::PicRealPath).str());
  // Kind 2 is the refresh that applying the files makes, and it comes once, so the two ignored
  // calls told the window nothing.
  EXPECT_EQ((std::vector<DWORD>{2}), RefreshKinds(lid));
}

}  // namespace
