// The guide note of a new store, end to end: the store's guide timer asks the collection manager,
// which hands the request to the rich-text logic found through its provider; the note lands in
// the store and in the window's list, also when its picture cannot be copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWModuleObject.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleObjects.h"
#include "logic/Logic4RichText.h"
#include "logic/TrovaryMgr.h"
#include "public/ITrovaryLogicProvider.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingMainWndLogic.h"
#include "testing/module/LogicBaseTestHelpers.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/logic/suite_classes.h"

namespace {

// 2013-12-12 00:00:00 at UTC+8, in milliseconds.
constexpr uint64_t kGuideTimeMs = 1386777600000ull;
// Added to UTC, 480 minutes turn the guide time into local midnight: 1386777600000 ms is
// 2013-12-11 16:00 UTC, and 8 hours more gives 2013-12-12 00:00. Change either constant and the
// other has to follow.
constexpr int kZoneMinutes = 8 * 60;
constexpr char kPictureBytes[] = "guide picture bytes";

// Runs the real manager, store and rich-text logic on a simulated clock, with only the main window
// replaced by a recorder. SetUp prepares the logic alone; a test may then mount the picture, calls
// StartManager, and advances the clock to make the note appear.
class RichTextGuideTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // Mounts are global to the process, so one left by another test could supply the picture that
    // the missing-resource test must not find.
    FS::RemoveAllFileSystems();
    // The offset is global too; it is kept here for TearDown to put back.
    zone_ = KWClock::GetTimeZoneOffsetMinutes();
    KWClock::SetTimeZoneOffsetMinutes(kZoneMinutes);
    client().WatchCounter("module objects", KWModuleObjects());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), LogicSuiteClasses());
    // These texts have to be in place before the clock moves, since the first test expects to read
    // them back from the note's fields.
    for (const auto& [key, text] :
         {std::pair{u"Trovary_GuideAuthorUin", u"Guide author"}, std::pair{u"Trovary_GuideSrc", u"Guide source"},
          std::pair{u"Trovary_GuidePublisher", u"Guide publisher"},
          std::pair{u"Trovary_GuideSunmmary", u"What the collection does"},
          std::pair{u"URL_NEW_GUIDE", u"https://guide.example/page"}})
      client().SetText(key, text);
    ASSERT_TRUE(CoreCreateObject(CLogic4RichText::kCLSID, &logic_));
    ASSERT_EQ(S_OK, logic_.As<IKWModuleObject>()->Init());
    // The logic is initialised before it is registered, so whoever finds it through the provider
    // gets a ready object.
    ASSERT_TRUE(CoreRegisterExtension(KW_IID(ITrovaryLogicProvider), logic_));
  }
  // Undoes the setup in reverse: the manager goes first because it uses the logic, and the class
  // registrations go only after both objects are released.
  void TearDown() override {
    // Null when the test never got as far as creating the manager.
    if (mgr_) {
      client().Core()->UnregisterService(KW_IID(ITrovaryMgr));
      mgr_.As<IKWModuleObject>()->Uninit();
      mgr_ = nullptr;
    }
    CoreUnregisterExtension(KW_IID(ITrovaryLogicProvider), logic_);
    logic_.As<IKWModuleObject>()->Uninit();
    logic_ = nullptr;
    window_.reset();
    classes_.reset();
    KWClock::SetTimeZoneOffsetMinutes(zone_);
    KWClientFixture::TearDown();
    FS::RemoveAllFileSystems();
  }

  // The manager as the host starts it; it opens the new store, which arms its guide timer.
  void StartManager() {
    // The recorder has to exist before the manager runs, or the AddItem call would have nowhere to
    // be recorded.
    window_ = std::make_unique<RecordingMainWndLogic>();
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    ASSERT_EQ(S_OK, (CKWObject<CTrovaryMgr, KWModuleCounterTag>::CreateInstance(KW_IID(ITrovaryMgr),
                                                                                reinterpret_cast<void**>(&mgr_))));
    ASSERT_EQ(S_OK, mgr_.As<IKWModuleObject>()->Init());
    ASSERT_EQ(S_OK, client().Core()->RegisterService(KW_IID(ITrovaryMgr), mgr_));
  }
  // The module's resource picture in a resource folder mounted as the client mounts it.
  void ProvideGuidePicture() {
    const std::filesystem::path folder = client().PathIn("res");
    std::filesystem::create_directories(folder / "Misc" / "Trovary");
    logictest::WriteFile((folder / "Misc" / "Trovary" / "GuideSummary.png").string(), kPictureBytes);
    ASSERT_EQ(S_OK, FS::AddFileSystem(FS::kFileSystemFolder, CKWStringW::FromUtf8(folder.string()), u"platformres"));
  }
  // The one note the window was given.
  CKWComPtr<IKWData> AddedNote(DWORD* lid) {
    // With no call recorded the result is null and lid is left untouched, so callers assert the
    // note before using either.
    const std::vector<RecordingMainWndLogic::Call> added = window_->Named("AddItem");
    EXPECT_EQ(1u, added.size());
    if (added.empty()) return nullptr;
    *lid = added[0].a;
    CKWComPtr<IKWData> stored;
    EXPECT_EQ(S_OK, GetCollectDataCenter()->GetItemData(*lid, &stored));
    // Compares pointers, not contents: the window must be given the very object the store holds.
    EXPECT_EQ(added[0].Data().get(), stored.get());
    return stored;
  }

  int zone_ = 0;
  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::unique_ptr<RecordingMainWndLogic> window_;
  CKWComPtr<IKWCollectionLogic> logic_;
  CKWComPtr<ITrovaryMgr> mgr_;
};

// A null tree gives null, so calls can be nested without a check in between.
CKWComPtr<IKWData> Sub(IKWData* tree, const char* key) {
  CKWComPtr<IKWData> sub;
  if (tree) tree->GetData(key, &sub);
  return sub;
}

TEST_F(RichTextGuideTest, NewStoreGetsTheGuideNoteWithItsStoredPicture) {
  ProvideGuidePicture();
  StartManager();
  // Nothing may arrive during the start itself; the note has to come from the timer.
  EXPECT_EQ(0u, window_->Count("AddItem"));
  client().Advance(100);

  DWORD lid = 0;
  CKWComPtr<IKWData> note = AddedNote(&lid);
  ASSERT_TRUE(note);
  EXPECT_NE(0u, lid);
  // The fallback differs from the expected value, here and in the reads with 9 below, so a field
  // that was never set fails instead of passing as empty or zero.
  EXPECT_EQ(u"", note->GetString(ItemKey::uuidId, u"x").str());
  EXPECT_EQ(1u, note->GetDWord(ItemKey::dwBid));
  EXPECT_EQ(30243u, note->GetDWord(ItemKey::dwAppId));
  EXPECT_EQ(0u, note->GetDWord(ItemKey::dwFolderId, 9));
  EXPECT_EQ(DWORD(ItemType_RichText), note->GetDWord(ItemKey::dwItemType));
  EXPECT_EQ(1, note->GetInt(ItemKey::nChatType));
  EXPECT_EQ(0u, note->GetDWord(ItemKey::dwAuthorUin, 9));
  EXPECT_EQ(0xFFFFFFFFu, note->GetDWord(ItemKey::dwCategory));
  EXPECT_EQ(DWORD(ItemStatus_Synced), ItemRecord::GetStatus(note));
  EXPECT_EQ(u"Guide author", note->GetString(ItemKey::strAuthorUin).str());
  EXPECT_EQ(u"Guide source", note->GetString(ItemKey::strSrc).str());
  EXPECT_EQ(kGuideTimeMs, note->GetTime64(ItemKey::u64LocalTime));
  EXPECT_EQ(kGuideTimeMs, note->GetTime64(ItemKey::u64ServerTime));

  CKWComPtr<IKWData> summary = Sub(note, ItemKey::Summary);
  ASSERT_TRUE(summary);
  EXPECT_EQ(u"Guide publisher", summary->GetString(ItemKey::strPublisher).str());
  EXPECT_EQ(u"What the collection does", summary->GetString(ItemKey::strAbstract).str());
  EXPECT_TRUE(summary->GetBool(ItemKey::bShowPic, false));
  EXPECT_TRUE(summary->GetBool(ItemKey::bShowPublisher, false));
  CKWComPtr<IKWArray> pics;
  ASSERT_EQ(S_OK, summary->GetArray(ItemKey::PicInfos, &pics));
  ASSERT_EQ(1u, pics->GetCount());
  CKWComPtr<IKWData> pic;
  pics->GetData(0, &pic);
  const CKWStringW stored = pic->GetString(ItemKey::PicRealPath);
  EXPECT_EQ(stored, pic->GetString(ItemKey::PicName));
  ASSERT_FALSE(stored.IsEmpty());
  // A copy of its own in the store, beside the resource that stays where it was.
  const std::string storedFile = FS::ConvertToPureFile(stored).ToUtf8();
  const std::string storeRoot = FS::ConvertToPureFile(GetCollectDataCenter()->Engine().GetStoreRootPath()).ToUtf8();
  // An empty root would make the prefix check below pass for any path.
  ASSERT_FALSE(storeRoot.empty());
  // Searching backwards from position 0 can match only at the start, so 0 means the file's path
  // begins with the store root.
  EXPECT_EQ(0u, storedFile.rfind(storeRoot, 0)) << storedFile;
  EXPECT_EQ(std::string(kPictureBytes), logictest::ReadFile(storedFile));
  EXPECT_TRUE(std::filesystem::exists(client().PathIn("res/Misc/Trovary/GuideSummary.png")));

  EXPECT_EQ(u"https://guide.example/page", Sub(note, ItemKey::Content)->GetString(ItemKey::strHtmlUrl).str());
  CKWComPtr<IKWArray> related;
  ASSERT_EQ(S_OK, note->GetArray(ItemKey::RelatedFiles, &related));
  ASSERT_EQ(1u, related->GetCount());
  EXPECT_EQ(stored, related->GetString(0));

  // Once only: the timer is not armed again.
  client().Advance(60000);
  // The recorder's count is cumulative, so it stays at 1 only if the further simulated minute
  // brought no second note.
  EXPECT_EQ(1u, window_->Count("AddItem"));
}

TEST_F(RichTextGuideTest, GuideNoteIsStoredWithAnEmptyPictureWhenTheResourceIsMissing) {
  StartManager();
  client().Advance(100);

  DWORD lid = 0;
  CKWComPtr<IKWData> note = AddedNote(&lid);
  ASSERT_TRUE(note);
  EXPECT_EQ(DWORD(ItemStatus_Synced), ItemRecord::GetStatus(note));
  EXPECT_EQ(0xFFFFFFFFu, note->GetDWord(ItemKey::dwCategory));
  CKWComPtr<IKWArray> pics;
  ASSERT_EQ(S_OK, Sub(note, ItemKey::Summary)->GetArray(ItemKey::PicInfos, &pics));
  // The entry is kept even without a picture: one element whose path is empty, not an empty list.
  // The related files below follow the same pattern.
  ASSERT_EQ(1u, pics->GetCount());
  CKWComPtr<IKWData> pic;
  pics->GetData(0, &pic);
  EXPECT_EQ(u"", pic->GetString(ItemKey::PicRealPath, u"x").str());
  CKWComPtr<IKWArray> related;
  ASSERT_EQ(S_OK, note->GetArray(ItemKey::RelatedFiles, &related));
  ASSERT_EQ(1u, related->GetCount());
  EXPECT_EQ(u"", related->GetString(0, u"x").str());
  // The text is matched as written, so rewording this message in the logic breaks the test.
  EXPECT_TRUE(client().HasLogLine("CLogic4RichText::MakeGuideItem!"));
}

}  // namespace
