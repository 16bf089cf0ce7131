// The success feedback with its one-time guides: first use, the pushed web-assistant guide, the
// mobile-client offers that wait for the mobile-client service, and the plain result tip.
#include <gtest/gtest.h>

#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "core/ui/Tips.h"
#include "hostui/tips/KWCollectionTipsMgr.h"
#include "tests/hostui/hostui_fixture.h"

namespace {

// The web-assistant guide is taken only when XML like this has been pushed; tests that leave it
// out see the call go on to the mobile branch. The address under url is the one a press on the
// guide's button opens.
constexpr char16_t kAsstPushed[] =
    u"<C><GuideWin><PushBPWin show=\"1\" url=\"https://example.org/assistant\"/></GuideWin></C>";

// Each test drives Tips::ShowFirstUseTips, which picks its branch from DWORD flags in the config
// and from the pushed XML. A test therefore reaches a later branch either by calling several
// times, as each call sets a flag, or by writing bAlreadyOpenCollectionWnd itself.
class FirstUseTipsTest : public HostUiFixture {
 protected:
  void SetUp() override {
    HostUiFixture::SetUp();
    client().SetText(u"Trovary_GuideTips_MainText_FirstUse", u"Collected!");
    client().SetText(u"Trovary_GuideTips_AsstMajorText", u"Try the web assistant");
    client().SetText(u"URL_MOBILE_VELA_INSTALL", u"https://example.org/install");
    CKWCollectionTipsMgr::GetInstance();  // as the module makes it when it starts
  }
  // The result of ConfigGetDword is ignored and v starts at 0, so a key that a failed read leaves
  // untouched looks the same as a stored 0.
  DWORD Flag(const char* key) {
    DWORD v = 0;
    ConfigGetDword(key, &v);
    return v;
  }
  CKWCollectionTipsMgr& Tips() { return CKWCollectionTipsMgr::GetInstance(); }
  // Builds the answer the mobile-client service would give: one data object whose dwVelaVerStat
  // field carries the state. Any number can be passed, which is how an unknown state is tried.
  CKWComPtr<IKWData> State(DWORD stat) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetDWord("dwVelaVerStat", stat);
    return data;
  }
  // Compares whole strings with case, so an id has to be written exactly as it is reported.
  // Counting one id leaves room for other reports in the same list.
  size_t Count(const std::vector<std::u16string>& ids, const std::u16string& id) {
    return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
  }
};

// The order of the four calls matters: each one leaves a flag set, and that flag sends the next
// call one branch further. Moving or dropping a step changes what the later ones meet.
TEST_F(FirstUseTipsTest, TheFourBranchesFollowTheFlags) {
  SetPushedXml(kAsstPushed);
  // 1: never opened the window: the first-use guide, shown without waiting.
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(300, 200));
  CKWComPtr<IPWWindow> guide = FindOpenWindowWith(u"GuideTips_SubPrompt");
  ASSERT_TRUE(guide);
  EXPECT_EQ(StaticText(guide, u"GuideTips_MainPrompt"), u"Collected!");
  EXPECT_EQ(ImagePath(guide, u"GuideTips_Image"), u"platformres:Misc\\Trovary\\GuideTipsWnd_FirstUse.png");
  EXPECT_EQ(Flag("bPopupTipsByFirstUse"), 1u);
  EXPECT_EQ(Count(Reports(), u"0x8003CC8"), 1u);
  // Its button reports kind 1 and closes it.
  ASSERT_TRUE(PWDriver(guide.As<IPWElement>()).Click(u"GuideTips_Btn"));
  EXPECT_EQ(Count(Reports(), u"0x8003CC9"), 1u);
  // The guide must be gone here, or the window count and the searches in the next steps would
  // still meet it.
  EXPECT_EQ(Tips().OpenWindowCount(), 0u);

  // 2: the pushed web-assistant guide, modal; the press opens the pushed address.
  PressAfter(50, u"GuideTips_Btn", u"GuideTips_IconSummary");
  // The call returns only when the modal guide has closed, so the press has to be queued before
  // it. It fires 50 ms into the run, and the address is already open on return.
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(300, 200));
  EXPECT_EQ(OpenedUrls(), std::vector<std::u16string>({u"https://example.org/assistant"}));
  EXPECT_EQ(Flag("bPopupTipsByPluginWeb"), 1u);
  EXPECT_EQ(Count(Reports(), u"0x8003EC0"), 1u);

  // 3: the mobile-client state is asked; no tip until the answer.
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(310, 210));
  // The flag is set when the question is sent, not when the answer arrives: the query is still
  // pending here. That is why the fourth call moves on although nothing was answered.
  EXPECT_EQ(Flag("bPopupPushMobileTips"), 1u);
  EXPECT_EQ(Mobile()->PendingStateQueries(), 1u);
  EXPECT_FALSE(FindOpenWindowWith(u"resultText"));

  // 4: the plain success tip.
  bool sawTip = false;
  // The tip opens and closes inside the next call, so it can only be seen from a callback that
  // runs meanwhile. The lambda writes to a local by reference and must fire before the test ends.
  After(10, [&] { sawTip = FindOpenWindowWith(u"resultText") != nullptr; });
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(300, 200));
  EXPECT_TRUE(sawTip);
}

TEST_F(FirstUseTipsTest, AUserWhoOpenedTheWindowNeverSeesTheFirstUseGuide) {
  ConfigSetDword("bAlreadyOpenCollectionWnd", 1);
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(1, 2));
  EXPECT_FALSE(FindOpenWindowWith(u"GuideTips_SubPrompt"));
  // A guide that is passed over is not marked as shown; its flag stays 0.
  EXPECT_EQ(Flag("bPopupTipsByFirstUse"), 0u);
  EXPECT_EQ(Mobile()->PendingStateQueries(), 1u);  // no guide pushed: on to the mobile branch
}

TEST_F(FirstUseTipsTest, AWebAssistantGuideClosedWithoutAPressNeverComesAgain) {
  ConfigSetDword("bAlreadyOpenCollectionWnd", 1);
  SetPushedXml(kAsstPushed);
  // ASSERT_TRUE inside the lambda leaves only the lambda. If the window is not found, the failure
  // is recorded but the modal call goes on without a close request.
  After(50, [] {
    CKWComPtr<IPWWindow> w = FindOpenWindowWith(u"GuideTips_IconSummary");
    ASSERT_TRUE(w);
    PWDriver(w.As<IPWElement>()).RequestClose();
  });
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(1, 2));
  EXPECT_TRUE(OpenedUrls().empty());
  // 0x8003EC0 stands for the press and not for showing the guide: it is counted once when the
  // button is pressed and not at all here.
  EXPECT_EQ(Count(Reports(), u"0x8003EC0"), 0u);
  // The next call goes on to the mobile branch: no modal guide waits.
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(1, 2));
  // One query after two calls shows that the first call stopped at the guide and only the second
  // asked for the state.
  EXPECT_EQ(Mobile()->PendingStateQueries(), 1u);
}

TEST_F(FirstUseTipsTest, APushedAddressThatIsNoWebAddressIsNotOpened) {
  ConfigSetDword("bAlreadyOpenCollectionWnd", 1);
  SetPushedXml(u"<C><GuideWin><PushBPWin show=\"1\" url=\"file:///etc/passwd\"/></GuideWin></C>");
  PressAfter(50, u"GuideTips_Btn", u"GuideTips_IconSummary");
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(1, 2));
  EXPECT_TRUE(OpenedUrls().empty());
  // An empty list of opened addresses would also result if the button had never been pressed. The
  // log line proves that the press came through and the address was refused.
  EXPECT_TRUE(client().HasLogLine("not a web address"));
}

TEST_F(FirstUseTipsTest, APushedFtpAddressIsNotOpenedEither) {
  ConfigSetDword("bAlreadyOpenCollectionWnd", 1);
  // Unlike a file address, this one names a remote host, so the test pins that the scheme decides
  // and not whether the target is local.
  SetPushedXml(u"<C><GuideWin><PushBPWin show=\"1\" url=\"ftp://files.example.org/a\"/></GuideWin></C>");
  PressAfter(50, u"GuideTips_Btn", u"GuideTips_IconSummary");
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(1, 2));
  EXPECT_TRUE(OpenedUrls().empty());
  EXPECT_TRUE(client().HasLogLine("not a web address"));
}

TEST_F(FirstUseTipsTest, MobileStateOneOffersTheInstallAndOpensItsAddress) {
  ConfigSetDword("bAlreadyOpenCollectionWnd", 1);
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(1, 2));
  PressAfter(50, u"GuideTips_Btn", u"GuideTips_IconSummary");
  // The offer opens inside this call and runs modally, so the press is queued just before it. The
  // return value counts the queries answered: the one asked by ShowFirstUseTips.
  EXPECT_EQ(Mobile()->AnswerStateQueries(kKWMobileAnswerDone, State(kKWMobileStateNone)), 1u);
  EXPECT_EQ(OpenedUrls(), std::vector<std::u16string>({u"https://example.org/install"}));
  std::vector<std::u16string> reports = Reports();
  EXPECT_EQ(Count(reports, u"0x8004814"), 1u);  // shown
  EXPECT_EQ(Count(reports, u"0x8004815"), 1u);  // pressed
}

TEST_F(FirstUseTipsTest, MobileStateTwoPushesTheUpdateAndSaysSo) {
  ConfigSetDword("bAlreadyOpenCollectionWnd", 1);
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(1, 2));
  PressAfter(50, u"GuideTips_Btn", u"GuideTips_IconSummary");
  Mobile()->AnswerStateQueries(kKWMobileAnswerDone, State(kKWMobileStateOld));
  // Comparing the whole list shows that the press sent exactly one request; the earlier state
  // query does not appear among them.
  EXPECT_EQ(Mobile()->SentRequests(), std::vector<DWORD>({kKWMobileRequestPushUpdate}));
  EXPECT_EQ(Count(Reports(), u"0x8004816"), 1u);
  CKWComPtr<IPWWindow> pushed = FindOpenWindowWith(u"GuideTips_SubPrompt");
  ASSERT_TRUE(pushed);
  EXPECT_EQ(ImagePath(pushed, u"GuideTips_Image"), u"platformres:Misc\\Trovary\\GuideTips_PushedUpdate.png");
  // One open window means the offer itself has closed and only the notice about the pushed update
  // is left. That notice is not modal, as the answer has returned while it is still open.
  EXPECT_EQ(Tips().OpenWindowCount(), 1u);
}

TEST_F(FirstUseTipsTest, MobileStateZeroShowsTheTipAtThePointOfTheCallAndOthersNothing) {
  ConfigSetDword("bAlreadyOpenCollectionWnd", 1);
  // The answer carries only a state and no position, so this point has to be kept from the call
  // until the answer comes.
  EXPECT_EQ(S_OK, Tips::ShowFirstUseTips(640, 480));
  // Starts as zeros, so if the tip is never found the centre comes out as 0, 0 and the checks
  // fail.
  PWRect at{};
  After(10, [&] {
    CKWComPtr<IPWWindow> w = FindOpenWindowWith(u"resultText");
    if (w) w->GetPlacement(&at);
  });
  Mobile()->AnswerStateQueries(kKWMobileAnswerDone, State(kKWMobileStateCurrent));
  EXPECT_EQ((at.left + at.right) / 2, 640);
  EXPECT_EQ((at.top + at.bottom) / 2, 480);
  // Another answer kind, no data, an unknown state: nothing.
  Tips().OnMobileStateResult(-1, State(kKWMobileStateNone));
  // These answers go straight to the manager because the pending query has already been used up by
  // the answer above.
  Tips().OnMobileStateResult(kKWMobileAnswerDone, nullptr);
  Tips().OnMobileStateResult(kKWMobileAnswerDone, State(7));
  EXPECT_TRUE(OpenedUrls().empty());
  EXPECT_EQ(Tips().OpenWindowCount(), 0u);
}

}  // namespace
