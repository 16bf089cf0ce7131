// The client's menu builder over the platform core's extension points: the contributions
// registered at a point fill a popup menu in their order, an entry may open a sub-menu, and a
// choice reaches the contribution that gave the entry.
#include <gtest/gtest.h>

#include "client/pw/IPWMenuBuilder.h"
#include "client/pw/PWFramework.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/MenuContributions.h"

namespace {

constexpr GUID kPoint = KWGuidLiteral("0B1C2D3E-4F50-4617-8293-A4B5C6D7E8F0");

class PWMenuBuilderTest : public KWUiFixture {
 protected:
  void TearDown() override {
    for (auto& c : contributions_) UnregisterMenuContribution(kPoint, c.get());
    contributions_.clear();
    Util::PW::DismissOpenMenu();
    KWUiFixture::TearDown();
  }
  CKWObject<CRecordingMenuContribution>* Contribute(DWORD id, const std::u16string& text) {
    contributions_.push_back(RegisterMenuContribution(kPoint, id, text));
    EXPECT_TRUE(contributions_.back());
    return contributions_.back().get();
  }
  // A menu built for the row {dwId 31, dwFolderId 5} and shown; the entries it got.
  DWORD BuildAndShow() {
    CKWComPtr<IPWPopupMenu> menu;
    CKWComPtr<IPWMenuBuilder> builder;
    CKWComPtr<IKWData> context;
    EXPECT_EQ(Util::PW::CreateObject(KW_IID(IPWPopupMenu), &menu), S_OK);
    EXPECT_EQ(Util::PW::CreateObject(KW_IID(IPWMenuBuilder), &builder), S_OK);
    Util::Data::CreateKWData(&context);
    context->SetDWord("dwId", 31);
    context->SetDWord("dwFolderId", 5);
    builder->SetContext(context);
    builder->SetExtensionPoint(kPoint);
    DWORD added = 99;
    EXPECT_EQ(builder->Build(menu, &added), S_OK);
    EXPECT_EQ(builder->Build(nullptr, &added), E_INVALIDARG);
    menu->ShowMenu(0, 10, 20);
    return added;
  }

  std::vector<CKWComPtr<CKWObject<CRecordingMenuContribution>>> contributions_;
};

TEST_F(PWMenuBuilderTest, APointWithoutContributionsGivesNoEntries) {
  EXPECT_EQ(BuildAndShow(), 0u);
  EXPECT_TRUE(OpenMenuEntries().empty());
}

TEST_F(PWMenuBuilderTest, ContributionsFillTheMenuInTheirOrderAndEachChoiceReachesItsOwn) {
  CKWObject<CRecordingMenuContribution>* alpha = Contribute(4, u"Alpha");
  CKWObject<CRecordingMenuContribution>* none = Contribute(5, u"");
  CKWObject<CRecordingMenuContribution>* beta = Contribute(9, u"Beta");
  beta->children = {u"One", u"Two"};
  CKWObject<CRecordingMenuContribution>* off = Contribute(11, u"Off");
  off->enabled = false;
  EXPECT_EQ(BuildAndShow(), 3u);
  EXPECT_EQ(OpenMenuEntries(), (std::vector<std::u16string>{u"Alpha", u"Beta >", u"  One", u"  Two", u"Off -"}));
  // Every contribution was asked by its registration id with the row; the one that gave
  // nothing shows nothing.
  for (auto [c, id] : {std::pair{alpha, 4u}, {none, 5u}, {beta, 9u}, {off, 11u}}) {
    ASSERT_EQ(c->asked.size(), 1u);
    EXPECT_EQ(c->asked[0].id, id);
    EXPECT_EQ(c->asked[0].itemId, 31u);
    EXPECT_EQ(c->asked[0].folderId, 5u);
  }

  // An entry that opens a sub-menu is no command, nor is a disabled one.
  EXPECT_EQ(Util::PW::ChooseOpenMenuItem(u"Beta"), E_FAIL);
  EXPECT_EQ(Util::PW::ChooseOpenMenuItem(u"Off"), E_FAIL);
  EXPECT_EQ(Util::PW::ChooseOpenSubMenuItem(u"Alpha", u"One"), E_FAIL);
  EXPECT_EQ(Util::PW::ChooseOpenSubMenuItem(u"Beta", u"Three"), E_FAIL);
  ASSERT_EQ(Util::PW::ChooseOpenSubMenuItem(u"Beta", u"Two"), S_OK);
  ASSERT_EQ(beta->invoked.size(), 1u);
  EXPECT_EQ(beta->invoked[0].id, 9u);
  EXPECT_EQ(beta->invoked[0].code, 0u);
  EXPECT_EQ(beta->invoked[0].name, u"1");
  EXPECT_EQ(beta->invoked[0].itemId, 31u);
  EXPECT_TRUE(alpha->invoked.empty());
  // The choice closed the menu.
  CKWComPtr<IUnknown> open;
  EXPECT_EQ(Util::PW::GetOpenMenu(&open), E_FAIL);

  EXPECT_EQ(BuildAndShow(), 3u);
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Alpha"), S_OK);
  ASSERT_EQ(alpha->invoked.size(), 1u);
  EXPECT_EQ(alpha->invoked[0].id, 4u);
  EXPECT_EQ(alpha->invoked[0].name, u"");
  EXPECT_EQ(beta->invoked.size(), 1u);
}

}  // namespace
