/*
 * Checks that the Tips functions and ShowCollectSuccessTip hand their arguments to the installed
 * tips manager, and what they return when there is none. RecordingTipsMgr takes the manager's
 * place once Install() has run, and Calls() then lists what reached it, in order.
 */
#include <gtest/gtest.h>

#include "core/base/KWResources.h"
#include "core/ui/Tips.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingTipsMgr.h"

namespace {

using TipsTest = KWClientFixture;

TEST_F(TipsTest, EntryPointsReachTheInstalledManager) {
  RecordingTipsMgr tips;
  tips.Install();
  // Differs from the 0 returned without a manager, so getting 2 back shows that the answer came
  // from the recorder.
  tips.SetMsgBoxAnswer(2);
  // Not a real object: it may only be passed on and compared, since calling a method through it,
  // even AddRef, would crash.
  IUnknown* parent = reinterpret_cast<IUnknown*>(0x1234);

  Tips::ShowResultTip(10, 20, u"icon.png", u"done");
  Tips::ShowFirstUseTips(3, 4);
  Tips::ShowPopupPrompt(parent, u"i", u"t");
  Tips::ShowPicTooBigTip(5, 6);
  Tips::ShowMultiPicNumLimitTip(7, 8);
  EXPECT_EQ(2, Tips::ShowMultiPicTooBigMsgBox(12, parent));
  Tips::ShowNumLimitMsgBox();

  const auto& calls = tips.Calls();
  // Must be an ASSERT, because the lines below index calls up to 6.
  ASSERT_EQ(size_t(7), calls.size());
  const char* ops[] = {"ShowResultTip",     "ShowFirstUseTips",        "ShowPopupPrompt",
                       "ShowPicTooBigTip",  "ShowMultiPicNumLimitTip", "ShowMultiPicTooBigMsgBox",
                       "ShowNumLimitMsgBox"};
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(ops[i], calls[i].op);
  EXPECT_EQ(10, calls[0].x);
  EXPECT_EQ(20, calls[0].y);
  EXPECT_EQ(u"icon.png", calls[0].icon);
  EXPECT_EQ(u"done", calls[0].text);
  EXPECT_EQ(3u, calls[1].first);
  EXPECT_EQ(4u, calls[1].second);
  EXPECT_EQ(parent, calls[2].parent);
  EXPECT_EQ(u"t", calls[2].text);
  EXPECT_EQ(6, calls[3].y);
  EXPECT_EQ(7, calls[4].x);
  EXPECT_EQ(12u, calls[5].first);
  EXPECT_EQ(parent, calls[5].parent);
}

TEST_F(TipsTest, CollectSuccessShowsTheSuccessIconAndText) {
  RecordingTipsMgr tips;
  tips.Install();
  client().SetText(u"Trovary_Success", u"Collected");
  EXPECT_EQ(S_OK, ShowCollectSuccessTip(100, 200));
  ASSERT_EQ(size_t(1), tips.Calls().size());
  const RecordingTipsMgr::Call& c = tips.Calls()[0];
  EXPECT_EQ("ShowResultTip", c.op);
  EXPECT_EQ(100, c.x);
  EXPECT_EQ(200, c.y);
  EXPECT_EQ(u"platformres:Misc\\Trovary\\suc_icon.png", c.icon);
  EXPECT_EQ(u"Collected", c.text);
}

TEST_F(TipsTest, WithoutAManagerTipsGoNowhere) {
  {
    // The inner scope destroys the recorder before the checks, so the lookup has to give null and
    // not a dangling pointer.
    RecordingTipsMgr gone;
    gone.Install();
  }
  EXPECT_EQ(nullptr, GetCollectionTipsMgr());
  Tips::ShowResultTip(1, 2, u"i", u"t");
  EXPECT_EQ(0, Tips::ShowMultiPicTooBigMsgBox(3, nullptr));
  EXPECT_EQ(S_OK, ShowCollectSuccessTip(1, 2));
}

}  // namespace
