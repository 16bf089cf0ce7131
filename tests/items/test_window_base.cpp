// The window base: a window class built from its skin part, its children found, the closing
// request it may refuse, a modal run that a timer ends, and a window without inner window.
#include <gtest/gtest.h>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWTimer.h"
#include "client/pw/PWEventIds.h"
#include "items/base/KWWindowBase.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

// OnTimer does not look at the id, so any value would do here.
constexpr DWORD kCloseTimer = 3;

// A small window class over the base. The framework sees this object as the window, while the base
// forwards window operations to an inner window that either exists from the start or is supplied
// by the skin part in OnCreate.
class CTestProgressWnd : public CKWWindowBase<>, public IKWTimerCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWTimerCallback)
  KW_END_INTERFACE_MAP()

  explicit CTestProgressWnd(bool dropInner = false) {
    // The inner window's link back to this object is cut before the pointer is dropped, so it
    // cannot go on referring to an outer object that no longer holds it.
    if (dropInner) {
      inner_->SetOuter(nullptr);
      inner_ = nullptr;  // as when the framework could not make the inner window
    }
  }

  // The children can be looked up only after CreateFromXtml has built them. If that fails, the
  // method returns at once and the child pointers stay null.
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override {
    CKWWindowBase::OnCreate(attributes, data);
    CKWStringW reference = GetXtmlPathPrefix();
    // The reference is the path prefix, the skin file, and after the bar the name of the part
    // inside it.
    reference.str() += u"Misc\\Trovary.xml|ProgressWnd";
    if (FAILED(CreateFromXtml(reference, nullptr, nullptr))) return E_FAIL;
    FindChildImage(this, u"tipIcon", &icon);
    FindChildStatic(this, u"tipStatic", &text);
    FindChildButton(this, u"button", &button);
    FindChildProgress(this, u"progress", &progress);
    return S_OK;
  }
  // The child references are given up before the base takes the window down, so they do not keep
  // its elements alive.
  HRESULT FinalDestroy() override {
    icon = nullptr;
    text = nullptr;
    button = nullptr;
    progress = nullptr;
    return CKWWindowBase::FinalDestroy();
  }
  // The class's hook: refuses to close while asked to.
  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override {
    // The refusal travels in args->result; S_OK only says that the event was handled. The base is
    // not called in that case, as it would go on with the close. Null args also go to the base.
    if (args && args->id == kPWEventCloseRequest && refuseClose) {
      args->result = kPWCloseRefused;
      return S_OK;
    }
    return CKWWindowBase::OnEvent(sender, args);
  }
  // Closing with this answer ends a running modal loop, and the answer becomes that loop's result.
  HRESULT OnTimer(DWORD) override { return Close(kPWAnswerOk); }
  HRESULT OnTimerReserved1() override { return S_OK; }
  HRESULT OnTimerReserved2() override { return S_OK; }

  bool refuseClose = false;
  CKWComPtr<IPWImage> icon;
  CKWComPtr<IPWStatic> text;
  CKWComPtr<IPWButton> button;
  CKWComPtr<IPWProgress> progress;
};

class WindowBaseTest : public KWUiFixture {
 protected:
  // Attach takes over the reference held by the raw pointer without adding one, so the smart
  // pointer's release is the matching one.
  CKWComPtr<CKWObject<CTestProgressWnd>> Make(bool dropInner = false) {
    CKWObject<CTestProgressWnd>* raw = nullptr;
    EXPECT_EQ(CKWObject<CTestProgressWnd>::Create(&raw, dropInner), S_OK);
    CKWComPtr<CKWObject<CTestProgressWnd>> w;
    w.Attach(raw);
    return w;
  }
  // A timer still pending refers to a window of this test, so all are erased before the fixture
  // goes and none can fire in a later test.
  void TearDown() override {
    KWTimer::EraseAll();
    KWUiFixture::TearDown();
  }
};

TEST_F(WindowBaseTest, AWindowClassBuildsItsSkinPartAndFindsItsChildren) {
  auto wnd = Make();
  ASSERT_EQ(wnd->OnCreate(nullptr, nullptr), S_OK);
  EXPECT_TRUE(wnd->icon && wnd->text && wnd->button && wnd->progress);
  PWDriver driver(static_cast<IPWElement*>(wnd.get()));
  ASSERT_TRUE(driver.Find(u"tipStatic"));
  // The framework hands out the class, not its inner window.
  CKWComPtr<IPWFrame> parent;
  driver.FindFrame(u"button")->GetParent(&parent);
  // The child's parent must be the outer class. If the inner window were handed out, calls made
  // through the parent would bypass the class's overrides.
  EXPECT_EQ(parent.get(), static_cast<IPWFrame*>(wnd.get()));
  wnd->Show();
  EXPECT_TRUE(driver.IsVisible(u"progress"));
  wnd->Destroy();
  // Destroy leads to FinalDestroy, which clears the child pointers.
  EXPECT_FALSE(wnd->icon);
}

// The same window is asked twice, so the second request also shows that a refusal leaves it able
// to close later.
TEST_F(WindowBaseTest, TheClassMayRefuseTheCloseAndThenCloses) {
  auto wnd = Make();
  wnd->OnCreate(nullptr, nullptr);
  wnd->Show();
  PWDriver driver(static_cast<IPWElement*>(wnd.get()));
  wnd->refuseClose = true;
  EXPECT_FALSE(driver.RequestClose());
  wnd->refuseClose = false;
  EXPECT_TRUE(driver.RequestClose());
  wnd->Destroy();
}

TEST_F(WindowBaseTest, AModalRunEndsWhenATimerClosesTheWindow) {
  auto wnd = Make();
  wnd->OnCreate(nullptr, nullptr);
  // The timer has to be set first, because the modal call below does not return until the window
  // closes.
  ASSERT_EQ(KWTimer::SetTimeout(1500, wnd.get(), kCloseTimer), S_OK);
  uint64_t start = KWClock::TickCount64();
  EXPECT_EQ(wnd->ForwardSlot265(0, 0), static_cast<HRESULT>(kPWAnswerOk));
  // The exact match needs a clock that moves to the timer's due time. With a running wall clock
  // the difference could be more than 1500.
  EXPECT_EQ(KWClock::TickCount64() - start, 1500u);
  BOOL closed = FALSE;
  wnd->IsClosed(&closed);
  EXPECT_TRUE(closed);
  wnd->Destroy();
}

TEST_F(WindowBaseTest, WindowOperationsForwardTheirArgumentsUnchanged) {
  auto wnd = Make();
  const PWRect rc{10, 20, 410, 170};
  ASSERT_EQ(wnd->SetPlacement(rc), S_OK);
  PWRect back{};
  // The value is read from the inner window directly, so it shows that the call was forwarded and
  // not merely remembered by the outer class.
  wnd->Inner()->GetPlacement(&back);
  EXPECT_EQ(back, rc);
  ASSERT_EQ(wnd->SetAlpha(77), S_OK);  // through the window-extension interface
  BYTE alpha = 0;
  CKWComPtr<IPWWindow>(wnd->Inner()).As<IPWWindowExt>()->GetLayeredAlpha(&alpha);
  EXPECT_EQ(alpha, 77);
  wnd->Destroy();
}

// Before OnCreate there is nothing to forward to and operations answer E_FAIL. Afterwards the
// window built from the skin has become the inner one, and the same operations work.
TEST_F(WindowBaseTest, WithoutInnerWindowTheSkinSuppliesOne) {
  auto wnd = Make(/*dropInner=*/true);
  CKWStringW title;
  EXPECT_EQ(wnd->GetTitle(&title), E_FAIL);
  EXPECT_EQ(wnd->SetAlpha(1), E_FAIL);
  ASSERT_EQ(wnd->OnCreate(nullptr, nullptr), S_OK);
  ASSERT_TRUE(wnd->Inner());
  ASSERT_EQ(wnd->GetTitle(&title), S_OK);
  EXPECT_EQ(title.str(), u"Trovary");
  const PWRect rc{1, 2, 301, 102};
  wnd->SetPlacement(rc);
  PWRect back{};
  wnd->GetPlacement(&back);
  EXPECT_EQ(back, rc);
  CKWComPtr<IUnknown> outer;
  wnd->Inner()->GetOuter(&outer);
  // Outer identity is compared as IUnknown. The class has several interface bases, so a direct
  // cast would be ambiguous, and going through IPWElement picks one path.
  EXPECT_EQ(outer.get(), static_cast<IUnknown*>(static_cast<IPWElement*>(wnd.get())));
  wnd->Destroy();
}

// CreateFromXtml is called directly, so that references other than the one fixed in OnCreate can
// be tried. After either failure the inner window must still be null and not half set.
TEST_F(WindowBaseTest, ASkinPartThatCannotBeBuiltFailsTheCreate) {
  auto wnd = Make(/*dropInner=*/true);
  EXPECT_EQ(wnd->CreateFromXtml(u"platformxtml:Misc\\Trovary.xml|NoSuchWnd", nullptr, nullptr), E_FAIL);
  EXPECT_FALSE(wnd->Inner());
  // A part that is no window does not become the inner window.
  EXPECT_EQ(wnd->CreateFromXtml(u"platformxtml:Misc\\TrovaryTest.xml|Toolbar", nullptr, nullptr), E_FAIL);
  EXPECT_FALSE(wnd->Inner());
}

}  // namespace
