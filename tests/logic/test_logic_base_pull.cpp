// The default logic object runs the list pull, whose keyword filter is a task of the logic loop:
// the object's tasks must never end its life, only its COM references do.
#include <gtest/gtest.h>

#include "core/records/ItemFilterBits.h"
#include "logic/LogicBase.h"
#include "testing/module/ListPullTestHelpers.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/logic/suite_classes.h"

namespace {

using pulltest::ListPullTest;

TEST_F(ListPullTest, DefaultLogicOutlivesTheTasksOfAKeywordPull) {
  ModuleClassesOnCore classes(client().Core(), LogicSuiteClasses());
  for (int i = 0; i < 30; ++i) {
    KWServerRecord r;
    r.cid = "cid-" + std::to_string(i);
    r.brief = (i % 3 == 0 ? "green apple " : "plain item ") + std::to_string(i);
    items_.Put(r);
  }
  ASSERT_EQ(S_OK, store_->UpdateFolderTotals(30));
  CKWComPtr<IKWCollectionLogic> logic;
  ASSERT_TRUE(CoreCreateObject(KW_IID(IKWCollectionLogic), &logic));
  ASSERT_EQ(S_OK, logic->PullList(0, 8, pulltest::kAll, ItemFilter::kKeywordSearch, u"apple"));
  ASSERT_TRUE(WaitForListEvents(1));
  EXPECT_EQ(1, ListEvents()[0].Number(0));
  // Still alive after its filter tasks ran and went: a second pull works on the same object.
  ASSERT_EQ(S_OK, logic->PullList(0, 8, pulltest::kAll, ItemFilter::kKeywordSearch, u"apple"));
  ASSERT_TRUE(WaitForListEvents(2));
  logic.Release();
  client().RunLoopsUntilIdle();
}

}  // namespace
