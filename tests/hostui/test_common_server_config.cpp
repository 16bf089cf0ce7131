// The pushed UI configuration: the four getters over an XML record, the push conditions, and the
// click and show counters in "TrovaryConfig".
#include <gtest/gtest.h>

#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "hostui/serverconfig/CommonServerConfig.h"
#include "testing/module/StoredConfigArray.h"
#include "tests/hostui/hostui_fixture.h"

namespace {

// The values are picked for the edges: a second MenuItem that is switched off, a show of 2, and a
// canshowcount that is no number. RedPoint has no condition attribute and must still be shown.
constexpr char16_t kPushedXml[] =
    u"<CommonServerConfig>"
    u"<MainMenu><ToolSubMenu><MenuItem show=\"1\" url=\"https://example.org/menu\"/>"
    u"<MenuItem show=\"0\" url=\"https://example.org/second\"/></ToolSubMenu></MainMenu>"
    u"<GuideWin><PushBPWin show=\"2\" url=\"https://example.org/asst\"/></GuideWin>"
    u"<StatusBar><Tip condition=\"1\" id=\"21\" canclickcount=\"3\" canshowcount=\"5\" text=\"New!\""
    u" url=\"https://example.org/tip\"/></StatusBar>"
    u"<MainPanel><RedPoint id=\"22\" canclickcount=\"1\" canshowcount=\"x\" text=\"dot\"/></MainPanel>"
    u"</CommonServerConfig>";

// Push condition 2 looks for the value InstallDir under this key of the current user.
constexpr char16_t kPluginKey[] = u"Software\\Corvane\\VelaTYIEBP";

class CommonServerConfigTest : public HostUiFixture {
 protected:
  // There is a single instance for the whole process, so what it loaded can outlive a test. Tests
  // that read pushed values set their XML first.
  CCommonServerConfig& Config() { return CCommonServerConfig::GetInstance(); }
  std::vector<DWORD> Stored(const char* key) { return StoredConfigArray(key); }
  // Replaces the whole counter array with raw entries, to reach counts that would take too many
  // calls. An entry has the count in the upper 16 bits and the id in the lower 16: 0x00030008 is
  // id 8 counted three times.
  void StoreEntries(const char* key, std::vector<DWORD> entries) {
    CKWComPtr<IKWConfigService> service;
    CKWComPtr<IKWData> section;
    ASSERT_TRUE(GetConfigService(&service));
    ASSERT_EQ(S_OK, service->OpenSection(kTrovaryConfigSection, &section));
    CKWComPtr<IKWArray> array;
    ASSERT_EQ(S_OK, section->GetOrCreateArray(key, &array));
    array->Clear();
    for (DWORD e : entries) array->AddDWord(e);
  }
};

TEST_F(CommonServerConfigTest, AnXmlRecordDrivesTheFourGetters) {
  SetPushedXml(kPushedXml);
  bool show = false;
  CKWStringW url;
  Config().GetMainMenuToolItem(&show, &url);
  EXPECT_TRUE(show);  // the first MenuItem only
  EXPECT_EQ(url.str(), u"https://example.org/menu");

  // Set back to false so that the true left by the getter before cannot pass for this one's
  // result.
  show = false;
  Config().GetPushBPGuideWin(&show, &url);
  EXPECT_TRUE(show);  // any number but 0
  EXPECT_EQ(url.str(), u"https://example.org/asst");

  DWORD id = 0;
  CKWStringW text;
  Config().GetStatusBarTip(&show, &id, &text, &url);
  EXPECT_TRUE(show);
  EXPECT_EQ(id, 21u);
  EXPECT_EQ(text.str(), u"New!");
  EXPECT_EQ(url.str(), u"https://example.org/tip");

  // canshowcount is no number: it reads 0, which allows the point until it has been shown once.
  show = false;
  Config().GetRedPoint(&show, &id, &text);
  EXPECT_TRUE(show);
  EXPECT_EQ(id, 22u);
  EXPECT_EQ(text.str(), u"dot");
  // This makes an entry for id 22 with count 1, and a limit of 0 holds only while there is no
  // entry, so the point disappears.
  Config().IncShowedCount(22);
  Config().GetRedPoint(&show, &id, &text);
  EXPECT_FALSE(show);
}

// The outputs start with values the getters would not produce, so an untouched output can be told
// from one that was set. StatusBar is there without a Tip, and MainPanel is missing entirely.
TEST_F(CommonServerConfigTest, MissingElementsAndAMissingRecordLeaveTheOutputsAlone) {
  SetPushedXml(u"<CommonServerConfig><StatusBar/></CommonServerConfig>");
  bool show = true;
  DWORD id = 99;
  CKWStringW text(u"before");
  CKWStringW url(u"before");
  Config().GetRedPoint(&show, &id, &text);
  Config().GetStatusBarTip(&show, &id, &text, &url);
  EXPECT_TRUE(show);
  EXPECT_EQ(id, 99u);
  EXPECT_EQ(text.str(), u"before");
  EXPECT_EQ(url.str(), u"before");

  // A record that is no XML keeps the tree held before, and says so.
  SetPushedXml(u"<CommonServerConfig><GuideWin>");
  EXPECT_FALSE(Config().Load(true));
  EXPECT_TRUE(client().HasLogLine("无法转换CSC XML配置文件！"));
  // With no record at all the load fails at an earlier step than with broken XML, which is why a
  // different line is logged.
  serverConfig_.As<IKWServerConfigSetup>()->ClearCommonServerConfig();
  EXPECT_FALSE(Config().Load(true));
  EXPECT_TRUE(client().HasLogLine("获取CSC失败！"));
  // The tree still held is the first one, which has no GuideWin, so the url stays as it was.
  Config().GetPushBPGuideWin(&show, &url);
  EXPECT_EQ(url.str(), u"before");
}

// A missing InstallDir and an empty one both count as no plugin; only a text in it hides the tip.
// The root is called C here, so the getters do not depend on the root's name.
TEST_F(CommonServerConfigTest, ConditionTwoShowsTheTipOnlyWithoutTheBrowserPlugin) {
  SetPushedXml(
      u"<C><StatusBar><Tip condition=\"2\" id=\"5\" canclickcount=\"1\" canshowcount=\"1\" text=\"t\"/></StatusBar></C>");
  struct Case {
    const char16_t* installDir;  // null: no value
    bool shown;
  } cases[] = {{nullptr, true}, {u"", true}, {u"C:\\Plugin", false}};
  for (const Case& c : cases) {
    Util::Registry::Reset();
    if (c.installDir) Util::Registry::WriteString(kKWHkeyCurrentUser, kPluginKey, u"InstallDir", c.installDir);
    // Starting from the opposite of the expected value proves that the getter writes false as well
    // as true. The null outputs show that a caller may ask for the show flag alone.
    bool show = !c.shown;
    Config().GetStatusBarTip(&show, nullptr, nullptr, nullptr);
    EXPECT_EQ(show, c.shown) << (c.installDir ? "with a value" : "without a value");
  }
  // The last case left InstallDir set, so condition 1 holds even with the plugin there. The
  // unknown condition 3 does not hold.
  EXPECT_TRUE(CheckPushCondition(1));
  EXPECT_FALSE(CheckPushCondition(3));
}

// A repeated click raises the count of the existing entry and adds no second one: 0x00010007
// becomes 0x00020007. Count 2 is below the limit of 3, so a click is still allowed; the third one
// reaches the limit and ends that.
TEST_F(CommonServerConfigTest, ClicksCountInPlaceAndStopAtTheLimit) {
  Config().IncClickedCount(7);
  EXPECT_EQ(Stored("arrID2Clicked"), std::vector<DWORD>({0x00010007}));
  Config().IncClickedCount(7);
  EXPECT_EQ(Stored("arrID2Clicked"), std::vector<DWORD>({0x00020007}));
  EXPECT_TRUE(Config().CanClick(7, 3));
  Config().IncClickedCount(7);
  EXPECT_FALSE(Config().CanClick(7, 3));
  // A limit of 0 allows an id only until it has an entry; shows count apart from clicks.
  EXPECT_TRUE(Config().CanShow(7, 0));
  Config().IncShowedCount(7);
  EXPECT_FALSE(Config().CanShow(7, 0));
  EXPECT_EQ(Stored("arrID2Showed"), std::vector<DWORD>({0x00010007}));
}

TEST_F(CommonServerConfigTest, CountersSurviveAReload) {
  Config().IncClickedCount(7);
  Config().IncClickedCount(7);
  Config().IncShowedCount(9);
  CKWComPtr<IKWConfigService> service;
  ASSERT_TRUE(GetConfigService(&service));
  service->Reset();  // forget what is held: the next open reads the file
  EXPECT_EQ(Stored("arrID2Clicked"), std::vector<DWORD>({0x00020007}));
  EXPECT_EQ(Stored("arrID2Showed"), std::vector<DWORD>({0x00010009}));
  // The count read back is 2, which is no longer below the limit of 2.
  EXPECT_FALSE(Config().CanClick(7, 2));
}

TEST_F(CommonServerConfigTest, IdsAboveSixteenBitsMatchTheirStoredEntry) {
  // Stored ids keep 16 bits: 0x10007 finds the entry it made, so its limit holds.
  Config().IncShowedCount(0x10007);
  // The id has to be cut to 7 for the comparison too. Comparing the full 0x10007 with the stored 7
  // would miss the entry, and each call would add a new one with count 1.
  Config().IncShowedCount(0x10007);
  EXPECT_EQ(Stored("arrID2Showed"), std::vector<DWORD>({0x00020007}));
  EXPECT_FALSE(Config().CanShow(0x10007, 2));
  // ... and shares its counter with id 7.
  EXPECT_FALSE(Config().CanShow(7, 2));
}

// Adding one more to 0xFFFF0007 would overflow 32 bits and leave 0x00000007, a count of 0, and the
// id would be allowed again. The entry of id 8 is there to show that its neighbour is not
// disturbed.
TEST_F(CommonServerConfigTest, ACountStopsAtTheTopInsteadOfWrapping) {
  StoreEntries("arrID2Clicked", {0xFFFF0007, 0x00030008});
  Config().IncClickedCount(7);
  EXPECT_EQ(Stored("arrID2Clicked"), std::vector<DWORD>({0xFFFF0007, 0x00030008}));
  EXPECT_FALSE(Config().CanClick(7, 0xFFFF));
}

}  // namespace
