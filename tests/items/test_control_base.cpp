// The control base: forwarding to the inner element, the answers without one, the secondary
// interfaces, the skin helpers and the named-child lookups.
#include <gtest/gtest.h>

#include "client/com/KWClassFactory.h"
#include "client/pw/PWEventIds.h"
#include "items/base/KWControlBase.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

// An inner frame whose class answers no second interface and no event owner.
struct IBareFrame : IPWFrame {
  KW_DECLARE_IID("7D1E0C22-1A0B-4C3D-8E9F-0A1B2C3D4E01");
};
// An interface nobody serves: a wrapper over it has no inner object.
struct IMissingFrame : IPWFrame {
  KW_DECLARE_IID("7D1E0C22-1A0B-4C3D-8E9F-0A1B2C3D4E02");
};

// The wrapper most tests use. It records what the framework did to it: the name attribute it was
// created with, whether its own skin part could be built, and how often it was finally destroyed.
class CTestCtrl : public CKWControlBase<>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KWGuidLiteral("7D1E0C22-1A0B-4C3D-8E9F-0A1B2C3D4E10");
  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
  KW_END_INTERFACE_MAP()

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override {
    // The base result is returned even if the Toolbar below cannot be built; that outcome goes
    // into built alone.
    HRESULT hr = CKWControlBase::OnCreate(attributes, data);
    // Created without attributes, as Make does, the wrapper has no name to read and createdName
    // stays empty.
    if (attributes) createdName = attributes->GetString("name").str();
    CKWComPtr<IPWFrame> bar;
    // Passing this wrapper as the parent is what later makes the path Ctrl/Toolbar/NewItemBtn
    // resolve. bar is only a local reference and ends with this call.
    built = SUCCEEDED(CreateFrameByXtml(u"platformxtml:Misc\\TrovaryTest.xml|Toolbar", &bar,
                                        static_cast<IPWElement*>(this), nullptr));
    return hr;
  }
  HRESULT FinalDestroy() override {
    ++finalDestroys;
    return CKWControlBase::FinalDestroy();
  }
  std::u16string createdName;
  bool built = false;
  // Static, so the count can still be read once the wrapper is gone. It also carries over between
  // tests, which is why SetUp sets it to 0.
  static int finalDestroys;
};
int CTestCtrl::finalDestroys = 0;

// Plays the inner object for COverBare. It is a working frame that forwards to an inner frame of
// its own, but its map lists just three interfaces, so a wrapper asking it for others gets none.
class CBareInner : public CKWControlBase<IBareFrame, IPWFrame>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElement)
    KW_INTERFACE_ENTRY(IPWFrame)
    KW_INTERFACE_ENTRY(IBareFrame)
  KW_END_INTERFACE_MAP()
};

class COverBare : public CKWControlBase<IPWFrame, IBareFrame>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
  KW_END_INTERFACE_MAP()
};

// SetUp registers no class for IMissingFrame, so this wrapper can be created but stays without an
// inner object.
class CNoInner : public CKWControlBase<IPWFrame, IMissingFrame>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
  KW_END_INTERFACE_MAP()
};

template <class T>
HRESULT CreateTest(REFIID riid, void** ppv) {
  return CKWObject<T>::CreateInstance(riid, ppv);
}

// Registers the test classes and the skin kind on top of the UI fixture. What SetUp adds, TearDown
// takes away before the base fixture closes down, so no later test finds a leftover class.
class ControlBaseTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    CTestCtrl::finalDestroys = 0;
    // The interface's IID doubles as the class id here: a wrapper over IBareFrame gets its inner
    // object by that IID, so this entry is what gives COverBare a CBareInner.
    Register(KW_IID(IBareFrame), &CreateTest<CBareInner>);
    Register(CTestCtrl::kCLSID, &CreateTest<CTestCtrl>);
    ASSERT_EQ(Util::PW::RegisterSkinKind("testctrl", CTestCtrl::kCLSID), S_OK);
  }
  void TearDown() override {
    Util::PW::UnregisterSkinKind("testctrl");
    for (const CLSID* c : registered_) Util::PW::UnregisterClass(*c);
    KWUiFixture::TearDown();
  }
  // Both vectors keep the address of clsid, so it must refer to an object that lives until
  // TearDown, never to a temporary. A failed ASSERT leaves only this helper, and it does so before
  // registered_ grows, so TearDown unregisters just what was registered.
  void Register(const CLSID& clsid, HRESULT (*create)(REFIID, void**)) {
    entries_.push_back(KWClassEntry{&clsid, "test", create});
    CKWComPtr<IClassFactory> f;
    ASSERT_EQ(KWCreateClassFactory(entries_.back(), counter_, &f), S_OK);
    ASSERT_EQ(Util::PW::RegisterClass(clsid, f), S_OK);
    registered_.push_back(&clsid);
  }
  template <class T>
  CKWComPtr<T> Make() {
    T* raw = nullptr;
    // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
    EXPECT_EQ(T::Create(&raw), S_OK);
    CKWComPtr<T> p;
    p.Attach(raw);
    return p;
  }
  std::vector<KWClassEntry> entries_;
  std::vector<const CLSID*> registered_;
  KWObjectCounter counter_;
};

TEST_F(ControlBaseTest, AWrapperForwardsToItsInnerFrameWhichKnowsItsOuter) {
  auto ctrl = Make<CKWObject<CTestCtrl>>();
  ASSERT_TRUE(ctrl->Inner());
  ASSERT_EQ(ctrl->SetText(u"hello"), S_OK);
  CKWStringW text;
  ctrl->Inner()->GetText(&text);
  EXPECT_EQ(text.str(), u"hello");
  // A rectangle passed by value reaches the inner frame as the same four values.
  const PWRect rc{3, 5, 103, 45};
  ASSERT_EQ(ctrl->SetRect(rc), S_OK);
  PWRect back{};
  ctrl->Inner()->GetRect(&back);
  EXPECT_EQ(back, rc);
  CKWComPtr<IUnknown> outer;
  ctrl->Inner()->GetOuter(&outer);
  // The comparison is by address, and a class with several interfaces can hold several IUnknown
  // bases. Going through IPWElement picks the one that the inner frame was given as its outer.
  EXPECT_EQ(outer.get(), static_cast<IUnknown*>(static_cast<IPWElement*>(ctrl.get())));
}

TEST_F(ControlBaseTest, WithoutInnerObjectEveryForwardedOperationFails) {
  // Make expects S_OK, so a missing inner object does not stop the wrapper from being created; it
  // shows only when an operation is forwarded.
  auto ctrl = Make<CKWObject<CNoInner>>();
  EXPECT_FALSE(ctrl->Inner());
  CKWStringW text;
  PWRect rc{};
  EXPECT_EQ(ctrl->SetOuter(nullptr), E_FAIL);
  EXPECT_EQ(ctrl->SetText(u"x"), E_FAIL);
  EXPECT_EQ(ctrl->GetRect(&rc), E_FAIL);
  EXPECT_EQ(ctrl->SetRect({1, 2, 3, 4}), E_FAIL);
  EXPECT_EQ(ctrl->OnCreate(nullptr, nullptr), E_FAIL);
  EXPECT_EQ(ctrl->FinalDestroy(), E_FAIL);
  EXPECT_EQ(ctrl->GetAccessibleName(&text), S_FALSE);  // the second interface
  EXPECT_EQ(ctrl->AdviseMessageSink(nullptr), E_FAIL);
  EXPECT_EQ(ctrl->AdviseEvent(kPWEventClick, nullptr), E_FAIL);
  BOOL handled = FALSE;
  EXPECT_EQ(ctrl->FireOwnerEvent(kPWEventClick, nullptr, nullptr, nullptr, &handled), E_FAIL);
}

TEST_F(ControlBaseTest, SecondaryInterfacesTheInnerLacksAnswerFailOrSFalse) {
  auto ctrl = Make<CKWObject<COverBare>>();
  ASSERT_TRUE(ctrl->Inner());
  EXPECT_EQ(ctrl->SetText(u"main interface still forwards"), S_OK);
  CKWStringW name;
  // SUCCEEDED is true for S_FALSE, so a caller has to compare with S_OK to learn whether a name
  // came back. The event calls below answer a real failure instead.
  EXPECT_EQ(ctrl->GetAccessibleName(&name), S_FALSE);
  BOOL handled = FALSE;
  EXPECT_EQ(ctrl->FireOwnerEvent(kPWEventClick, nullptr, nullptr, nullptr, &handled), E_FAIL);
  EXPECT_EQ(ctrl->FireElementEvent(kPWEventClick, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(ctrl->AdviseEvent(kPWEventClick, nullptr), E_FAIL);
}

TEST_F(ControlBaseTest, TheSkinBuildsTheWrapperWhichBuildsItsOwnPart) {
  CKWComPtr<IPWElement> host;
  ASSERT_EQ(CreateElementByXtml(u"platformxtml:Misc\\TrovaryTest.xml|WrapperHost", &host, nullptr, nullptr, 0), S_OK);
  PWDriver driver(host);
  CKWComPtr<IPWElement> ctrl = driver.Find(u"Ctrl");
  ASSERT_TRUE(ctrl);
  // The cast gives null if the framework handed out some other object. The raw pointer adds no
  // reference; ctrl keeps the wrapper alive while it is read.
  auto* wrapper = dynamic_cast<CTestCtrl*>(ctrl.As<IPWFrame>().get());
  ASSERT_NE(wrapper, nullptr);  // the framework hands out the wrapper, not its inner frame
  EXPECT_EQ(wrapper->createdName, u"Ctrl");
  EXPECT_TRUE(wrapper->built);
  EXPECT_TRUE(driver.Find(u"Ctrl/Toolbar/NewItemBtn"));
  CKWStringW text;
  ctrl.As<IPWFrame>()->GetText(&text);
  EXPECT_EQ(text.str(), u"wrapped");
  // Only the host is destroyed, yet the wrapper's count must reach 1: the destruction passes down
  // to the child, and does so once.
  host.As<IPWFrame>()->Destroy();
  EXPECT_EQ(CTestCtrl::finalDestroys, 1);
}

TEST_F(ControlBaseTest, FindChildHelpersFindRefuseOtherKindsAndLeaveOutAlone) {
  CKWComPtr<IPWElement> bar;
  ASSERT_EQ(CreateElementByXtml(u"platformxtml:Misc\\TrovaryTest.xml|Toolbar", &bar, nullptr, nullptr, 0), S_OK);
  CKWComPtr<IPWButton> button;
  EXPECT_TRUE(FindChildButton(bar, u"NewItemBtn", &button));
  EXPECT_TRUE(button);
  CKWComPtr<IPWStatic> title;
  EXPECT_TRUE(FindChildStatic(bar, u"Title", &title));
  CKWComPtr<IPWImage> image;
  EXPECT_TRUE(FindChildImage(bar, u"Deep", &image));
  CKWComPtr<IPWFrame> frame;
  EXPECT_TRUE(FindChildFrame(bar, u"Box", &frame));

  // A static text is no button: FALSE, and the out pointer keeps what it held.
  IPWButton* kept = button.get();
  // A raw pointer, so that it can enter the call already filled. button owns the reference, which
  // keeps the address valid for the comparisons.
  IPWButton* out = kept;
  EXPECT_FALSE(FindChildButton(bar, u"Title", &out));
  EXPECT_EQ(out, kept);
  EXPECT_FALSE(FindChildButton(bar, u"Missing", &out));
  EXPECT_EQ(out, kept);
  // A null parent, a null name and a null out pointer are each refused with FALSE, so callers need
  // not check them first.
  EXPECT_FALSE(FindChildButton(nullptr, u"NewItemBtn", &out));
  EXPECT_FALSE(FindChildButton(bar, nullptr, &out));
  EXPECT_FALSE(FindChildButton(bar, u"NewItemBtn", nullptr));
  CKWComPtr<IPWProgress> progress;
  // Box was found as a frame above, so these two refusals come from its kind and not from its
  // name.
  EXPECT_FALSE(FindChildProgress(bar, u"Box", &progress));
  CKWComPtr<IPWPanel> panel;
  EXPECT_FALSE(FindChildPanel(bar, u"Box", &panel));
  bar.As<IPWFrame>()->Destroy();
}

TEST_F(ControlBaseTest, SkinReferencesStartWithTheXtmlPrefix) {
  CKWStringW reference = GetXtmlPathPrefix();
  // A reference is the prefix, a path, a bar and a part name. The prefix has to bring its own
  // colon, as nothing is put between it and the path.
  reference.str() += u"Misc\\Trovary.xml|ProgressWnd";
  EXPECT_EQ(reference.str(), u"platformxtml:Misc\\Trovary.xml|ProgressWnd");
  CKWComPtr<IPWElement> wnd;
  ASSERT_EQ(CreateElementByXtml(reference, &wnd, nullptr, nullptr, 0), S_OK);
  EXPECT_TRUE(wnd.As<IPWWindow>());
  wnd.As<IPWFrame>()->Destroy();
}

TEST_F(ControlBaseTest, CreateByXtmlGivesTheKindAskedForOrNothing) {
  CKWComPtr<IPWFrame> parent;
  ASSERT_TRUE(CreateInnerFrame(&parent));
  CKWComPtr<IPWFrame> frame;
  ASSERT_EQ(CreateFrameByXtml(u"platformxtml:Misc\\TrovaryTest.xml|Toolbar", &frame, parent, nullptr), S_OK);
  CKWComPtr<IPWFrame> owner;
  frame->GetParent(&owner);
  EXPECT_EQ(owner.get(), parent.get());
  EXPECT_EQ(GetOwnerFrame(frame), parent.get());
  CKWComPtr<IPWPanel> panel;
  // The same part was built as a frame just above, so it exists but is no panel: E_NOINTERFACE. A
  // part that does not exist, as NoPart below, gives E_FAIL.
  EXPECT_EQ(CreatePanelByXtml(u"platformxtml:Misc\\TrovaryTest.xml|Toolbar", &panel, parent, nullptr), E_NOINTERFACE);
  DWORD children = 0;
  // The one child is the Toolbar from the first call; had the refused panel stayed attached, the
  // count would be 2.
  parent->GetChildCount(&children);
  EXPECT_EQ(children, 1u);  // the refused part is not left behind
  CKWComPtr<IPWStatic> text;
  EXPECT_EQ(CreateStaticByXtml(u"platformxtml:Misc\\TrovaryTest.xml|NoPart", &text, parent, nullptr), E_FAIL);
  parent->Destroy();
}

}  // namespace
