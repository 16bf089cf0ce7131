// The base detail view (its logic and keep-alive flag) and the unknown view over it.
#include <gtest/gtest.h>

#include "items/views/IKWViewItems.h"
#include "tests/items/RowTestSupport.h"
#include "testing/client/PWDriver.h"

namespace {

// Checks two collection views: a base view that holds a logic object and a keep-alive flag, and an
// unknown view that shows a summary and an image and passes the same logic and flag operations on.
// CCountedLogic has no behaviour of its own, as its reference count is the probe: Logic() hands
// out a fresh object with one reference, and Refs() reads the count before and after a view takes
// or drops it. The last test sets up the classes again with the base view's CLSID singled out, and
// the unknown view then fails those operations.
class CCountedLogic : public IUnknown, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
  KW_END_INTERFACE_MAP()
};

CKWComPtr<IUnknown> Logic() {
  CKWObject<CCountedLogic>* raw = nullptr;
  CKWObject<CCountedLogic>::Create(&raw);
  CKWComPtr<IUnknown> p;
  // Attach takes over the reference from Create without adding one, so the caller starts with a
  // count of exactly 1.
  p.Attach(static_cast<IUnknown*>(raw));
  return p;
}
ULONG Refs(IUnknown* p) {
  // The pair leaves the count as it was; Release returns what remains. p must not be null.
  p->AddRef();
  return p->Release();
}

using CollectionViewTest = RowFixture;

TEST_F(CollectionViewTest, TheBaseViewHoldsOneReferenceOfItsLogicAndTheKeepAliveFlag) {
  CKWComPtr<IKWCollectionView> view;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWCollectionView), &view), S_OK);
  EXPECT_EQ(view->OnCreate(nullptr, nullptr), S_OK);
  CKWComPtr<IUnknown> held;
  ASSERT_EQ(view->GetLogic(&held), S_OK);
  EXPECT_FALSE(held) << "no logic yet";
  EXPECT_EQ(view->GetLogic(nullptr), E_FAIL);
  EXPECT_EQ(view->SetLogic(nullptr), E_FAIL);

  CKWComPtr<IUnknown> logic = Logic();
  ASSERT_EQ(Refs(logic), 1u);
  view->SetLogic(logic);
  view->SetLogic(logic);
  EXPECT_EQ(Refs(logic), 2u) << "the same logic twice is held once";
  view->GetLogic(&held);
  EXPECT_EQ(held.get(), logic.get());
  // held counts as a reference too. Without this release the count after the swap would be 2, not
  // 1.
  held.Release();
  CKWComPtr<IUnknown> other = Logic();
  view->SetLogic(other);
  EXPECT_EQ(Refs(logic), 1u) << "the old logic is let go";

  // 9 is neither flag value, so reading 0 shows that the getter wrote the default.
  DWORD keep = 9;
  EXPECT_EQ(view->IsKeepAlive(&keep), S_OK);
  EXPECT_EQ(keep, 0u);
  view->SetKeepAlive(1);
  view->IsKeepAlive(&keep);
  EXPECT_EQ(keep, 1u);
  EXPECT_EQ(view->IsKeepAlive(nullptr), E_FAIL);
  EXPECT_EQ(view->SetAttributes(nullptr), S_FALSE);

  client().ClearLog();
  // The test still holds view here, so the logic's count drops through Destroy itself and not
  // through the view's deletion.
  view->Destroy();
  EXPECT_EQ(Refs(other), 1u) << "FinalDestroy drops the logic";
  EXPECT_TRUE(client().HasLogLine("CKWCollectionView::FinalDestroy()"));
}

TEST_F(CollectionViewTest, TheUnknownViewShowsItsPageAndForwardsTheViewOperations) {
  CKWComPtr<IKWCollectionUnknownView> view;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWCollectionUnknownView), &view), S_OK);
  ASSERT_EQ(view->OnCreate(nullptr, nullptr), S_OK);
  view->SetSize(400, 300);
  list_->AddChild(view);
  view->SetName(u"view");
  view->SetSummary(u"cannot show");
  view->SetImage(u"big.png");
  PWDriver driver(list_);
  CKWStringW text, picture;
  ASSERT_TRUE(driver.FindAs<IPWStatic>(u"view/Summary"));
  driver.FindAs<IPWStatic>(u"view/Summary")->GetStaticText(&text);
  driver.FindAs<IPWImage>(u"view/Image")->GetImage(&picture);
  EXPECT_EQ(text.str(), u"cannot show");
  EXPECT_EQ(picture.str(), u"big.png");
  PWRect margins{};
  driver.FindFrame(u"view/Summary")->GetMargins(&margins);
  EXPECT_EQ(margins, (PWRect{8, 0, 0, 0}));

  CKWComPtr<IUnknown> logic = Logic();
  EXPECT_EQ(view->SetLogic(logic), S_OK);
  CKWComPtr<IUnknown> held;
  view->GetLogic(&held);
  EXPECT_EQ(held.get(), logic.get());
}

TEST_F(CollectionViewTest, AViewWithoutItsInnerViewAnswersEFailToTheViewOperations) {
  // make_unique would run before the assignment frees the old object, so without this reset both
  // sets of registrations would exist at once.
  classes_.reset();
  classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), ItemsSuiteClasses(),
                                                  std::vector<CLSID>{KW_IID(IKWCollectionView)});
  CKWComPtr<IKWCollectionUnknownView> view;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWCollectionUnknownView), &view), S_OK);
  CKWComPtr<IUnknown> logic = Logic();
  CKWComPtr<IUnknown> held;
  DWORD keep = 0;
  EXPECT_EQ(view->SetLogic(logic), E_FAIL);
  EXPECT_EQ(view->GetLogic(&held), E_FAIL);
  EXPECT_EQ(view->SetKeepAlive(1), E_FAIL);
  EXPECT_EQ(view->IsKeepAlive(&keep), E_FAIL);
  EXPECT_EQ(view->FinalDestroy(), E_FAIL);
}

}  // namespace
