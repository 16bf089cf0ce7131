// The UI logic base objects: the context object and the stored query.
#include <gtest/gtest.h>

#include "items/base/KWLogicBaseObject.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/window/suite_classes.h"
#include "window/base/KWCollectionUiLogic.h"

namespace {

// A counted object whose references a test can read.
class Counted : public IUnknown, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IUnknown)
  KW_END_INTERFACE_MAP()
};

ULONG RefsOf(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

class UiLogicBaseTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), WindowSuiteClasses());
    CKWObject<Counted>* raw = nullptr;
    ASSERT_EQ(CKWObject<Counted>::Create(&raw), S_OK);
    context_.Attach(raw);
  }
  void TearDown() override {
    context_ = nullptr;
    classes_.reset();
    KWClientFixture::TearDown();
  }
  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWComPtr<IUnknown> context_;
};

TEST_F(UiLogicBaseTest, AFreshQueryObjectHoldsZeroAndAnEmptyText) {
  CKWComPtr<IKWItemQueryUiLogic> logic;
  ASSERT_TRUE(CreateLogicBaseObject(&logic));
  DWORD value = 7;
  CKWStringW text(u"x");
  ASSERT_EQ(logic->GetQueryValue(&value), S_OK);
  EXPECT_EQ(value, 0u);
  ASSERT_EQ(logic->GetQueryText(&text), S_OK);
  EXPECT_TRUE(text.IsEmpty());
  ASSERT_EQ(logic->SetQuery(42, u"keyword"), S_OK);
  logic->GetQueryValue(&value);
  logic->GetQueryText(&text);
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(text.str(), u"keyword");
  EXPECT_EQ(logic->GetQueryValue(nullptr), E_FAIL);
  EXPECT_EQ(logic->GetQueryText(nullptr), E_FAIL);
}

TEST_F(UiLogicBaseTest, TheContextIsHeldOnceAndReplacedCleanly) {
  CKWComPtr<IKWItemQueryUiLogic> logic;
  ASSERT_TRUE(CreateLogicBaseObject(&logic));
  CKWComPtr<IUnknown> got;
  EXPECT_EQ(logic->GetContext(&got), E_FAIL);  // nothing held yet
  EXPECT_EQ(logic->SetContext(nullptr), E_FAIL);
  const ULONG alone = RefsOf(context_);
  ASSERT_EQ(logic->SetContext(context_), S_OK);
  ASSERT_EQ(logic->SetContext(context_), S_OK);
  EXPECT_EQ(RefsOf(context_), alone + 1);  // one reference, however often it is set
  ASSERT_EQ(logic->GetContext(&got), S_OK);
  EXPECT_EQ(got.get(), context_.get());
  got = nullptr;
  EXPECT_EQ(logic->GetContext(nullptr), E_FAIL);

  CKWObject<Counted>* raw = nullptr;
  ASSERT_EQ(CKWObject<Counted>::Create(&raw), S_OK);
  CKWComPtr<IUnknown> other;
  other.Attach(raw);
  ASSERT_EQ(logic->SetContext(other), S_OK);
  EXPECT_EQ(RefsOf(context_), alone);  // the old one was let go
  logic = nullptr;
  EXPECT_EQ(RefsOf(other), 1u);  // the logic's reference went with it
}

TEST_F(UiLogicBaseTest, TheOuterChainEndsAtTheOutermostObject) {
  CKWComPtr<IKWItemQueryUiLogic> logic;
  ASSERT_TRUE(CreateLogicBaseObject(&logic));
  CKWComPtr<IUnknown> outer;
  ASSERT_EQ(logic->GetOuter(&outer), S_OK);
  CKWComPtr<IUnknown> self;
  logic->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&self));
  EXPECT_EQ(outer.get(), self.get());
  EXPECT_TRUE(CKWComPtr<IUnknown>(outer).As<IKWUiLogic>());
}

TEST_F(UiLogicBaseTest, WithoutItsInnerObjectTheContextLogicFails) {
  classes_.reset();  // the platform core no longer makes the context logic
  CKWObject<CKWCollectItemQueryUiLogic>* raw = nullptr;
  ASSERT_EQ(CKWObject<CKWCollectItemQueryUiLogic>::Create(&raw), S_OK);
  CKWComPtr<IKWItemQueryUiLogic> logic;
  logic.Attach(raw);
  CKWComPtr<IUnknown> got;
  EXPECT_EQ(logic->SetContext(context_), E_FAIL);
  EXPECT_EQ(logic->GetContext(&got), E_FAIL);
  EXPECT_EQ(logic->GetOuter(&got), E_FAIL);
  EXPECT_EQ(logic->SetQuery(1, u"still stored"), S_OK);  // its own part works
  CKWComPtr<IKWItemQueryUiLogic> none;
  EXPECT_FALSE(CreateLogicBaseObject(&none));
  EXPECT_FALSE(none);
}

}  // namespace
