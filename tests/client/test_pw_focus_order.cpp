// The keyboard's order through a window: Tab and Shift+Tab walk the visible, enabled edits and
// buttons in tree order, wrapping; a tab group's callback puts its answers first within its frame
// until it is disconnected; an element told so is passed by.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/pw/IPWFocusOrder.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWFramework.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

// Answers two named children of its frame, or E_FAIL for another frame or selector.
class NamedOrder : public IPWFocusOrder, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWFocusOrder)
  KW_END_INTERFACE_MAP()
  HRESULT GetFirstFocus(IPWFrame* frame, DWORD selector, IPWElement** element) override {
    // GetFirstFocus and GetNextFocus differ only in the name they pass on, so a test steers both
    // answers by setting the two fields.
    return Answer(frame, selector, first, element);
  }
  HRESULT GetNextFocus(IPWFrame* frame, DWORD selector, IPWElement** element) override {
    return Answer(frame, selector, next, element);
  }
  // A plain pointer used only for comparison. While it is null, a call with a real frame is
  // refused, which a test uses to simulate a callback that will not answer.
  IPWFrame* owner = nullptr;
  std::vector<DWORD> selectors;
  const char16_t* first = u"";
  const char16_t* next = u"";

 private:
  HRESULT Answer(IPWFrame* frame, DWORD selector, const char16_t* name, IPWElement** element) {
    // Recorded before the check, so refused questions are counted as well as answered ones.
    selectors.push_back(selector);
    if (frame != owner || selector != 0) return E_FAIL;
    return frame->FindChild(name, element);
  }
};

class PWFocusOrderTest : public KWUiFixture {
 protected:
  // Top, the group and Bottom are added in that order and the group holds A, B and E, so the tree
  // order is Top, A, B, E, Bottom. The tests' expected stops rest on this order.
  void SetUp() override {
    KWUiFixture::SetUp();
    ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWWindow), &window_));
    window_.As<IPWWindow>()->SetPlacement({0, 0, 400, 300});
    Add(window_, KW_IID(IPWEdit), u"Top");
    ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWPanel), &group_));
    group_->OnCreate(nullptr, nullptr);
    group_->SetName(u"Group");
    window_->AddChild(group_);
    Add(group_, KW_IID(IPWButton), u"A");
    Add(group_, KW_IID(IPWButton), u"B");
    Add(group_, KW_IID(IPWEdit), u"E");
    Add(window_, KW_IID(IPWButton), u"Bottom");
    window_.As<IPWWindow>()->Show();
    driver_ = std::make_unique<PWDriver>(window_.As<IPWElement>());
  }
  void TearDown() override {
    // The driver was built on the window, so it goes first; the window is destroyed before the
    // last pointers to it are dropped and before the base fixture shuts down.
    driver_.reset();
    window_->Destroy();
    window_ = group_ = nullptr;
    KWUiFixture::TearDown();
  }
  // Returns void because gtest's ASSERT macros need it. A failed ASSERT here leaves only this
  // function, not the test that called it.
  static void Add(IPWFrame* parent, REFIID kind, const char16_t* name) {
    CKWComPtr<IPWFrame> child;
    ASSERT_EQ(S_OK, Util::PW::CreateObject(kind, &child));
    child->OnCreate(nullptr, nullptr);
    child->SetName(name);
    parent->AddChild(child);
  }
  std::vector<std::u16string> Tabs(int count, DWORD modifiers = 0) {
    return driver_->TabThrough(count, {u"Top", u"A", u"B", u"E", u"Bottom"}, modifiers);
  }
  CKWComPtr<IPWFrame> window_;
  CKWComPtr<IPWFrame> group_;
  std::unique_ptr<PWDriver> driver_;
};

using Stops = std::vector<std::u16string>;

TEST_F(PWFocusOrderTest, TabWalksTheEditsAndButtonsInTreeOrderAndShiftTabWalksBack) {
  driver_->FindFrame(u"Top")->SetFocus();
  // Starting on Top, the fifth Tab has passed Bottom and wraps to Top again, which is also where
  // the backward walk starts.
  EXPECT_EQ(Tabs(5), (Stops{u"A", u"B", u"E", u"Bottom", u"Top"}));
  EXPECT_EQ(Tabs(2, kPWModShift), (Stops{u"Bottom", u"E"}));
}

TEST_F(PWFocusOrderTest, HiddenDisabledAndPassedByElementsAreNoStops) {
  driver_->FindFrame(u"A")->SetHidden(TRUE);
  driver_->FindFrame(u"E")->SetEnabled(FALSE);
  ASSERT_EQ(S_OK, Util::PW::SetTabStop(driver_->Find(u"Bottom"), FALSE));
  driver_->FindFrame(u"Top")->SetFocus();
  // With A hidden, E disabled and Bottom passed by, only Top and B are left, so the second Tab is
  // already the wrap.
  EXPECT_EQ(Tabs(2), (Stops{u"B", u"Top"}));
}

TEST_F(PWFocusOrderTest, ATabGroupsCallbackLeadsItsFrameUntilItIsDisconnected) {
  CKWObject<NamedOrder>* raw = nullptr;
  ASSERT_EQ(S_OK, CKWObject<NamedOrder>::Create(&raw));
  CKWComPtr<CKWObject<NamedOrder>> order;
  order.Attach(raw);
  order->owner = group_;
  order->first = u"E";
  order->next = u"B";
  ASSERT_EQ(S_OK, Util::PW::SetFocusOrder(group_.As<IPWElement>(), order.get()));
  // Without the group flag the callback is not asked.
  driver_->FindFrame(u"Top")->SetFocus();
  EXPECT_EQ(Tabs(1), (Stops{u"A"}));
  EXPECT_TRUE(order->selectors.empty());

  ASSERT_EQ(S_OK, Util::PW::SetTabGroup(group_.As<IPWElement>(), TRUE));
  driver_->FindFrame(u"Top")->SetFocus();
  // The callback names E first and B next; A, which it does not name, follows them before the walk
  // leaves the group for Bottom.
  EXPECT_EQ(Tabs(5), (Stops{u"E", u"B", u"A", u"Bottom", u"Top"}));
  // Backwards from Top the walk wraps to Bottom and then enters the group at A, the last of E, B,
  // A. In plain tree order this stop would be E.
  EXPECT_EQ(Tabs(2, kPWModShift), (Stops{u"Bottom", u"A"}));
  // Five Tabs and two Shift+Tabs make seven steps with two questions each, so 14 entries, each
  // with selector 0.
  EXPECT_EQ(order->selectors, std::vector<DWORD>(2 * 7, 0));

  // An answer the callback refuses leaves the frame's tree order.
  order->owner = nullptr;
  driver_->FindFrame(u"Top")->SetFocus();
  EXPECT_EQ(Tabs(1), (Stops{u"A"}));

  // The owner is put back so that the callback would answer again; the tree order below can then
  // come only from the disconnection, not from a refusal.
  order->owner = group_;
  ASSERT_EQ(S_OK, Util::PW::SetFocusOrder(group_.As<IPWElement>(), nullptr));
  driver_->FindFrame(u"Top")->SetFocus();
  EXPECT_EQ(Tabs(1), (Stops{u"A"}));
}

}  // namespace
