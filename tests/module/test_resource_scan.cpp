// The resources the module asks for by name stand in resources/: every string key it loads has
// a text in the string table, and every skin part, style and class it builds elements from is
// in the skin. The scan reads the sources as they stand, so a new name fails here at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/client/KWClientFixture.h"
#include "testing/client/KWUiFixture.h"
#include "tests/module/ResourceScan.h"

namespace {

namespace fs = std::filesystem;
using namespace ResourceScan;

std::string SourceRoot() { return (fs::path(KWModuleSkinFolder()) / ".." / "..").lexically_normal().string(); }
std::string ResourcesSkin() { return KWModuleSkinFolder(); }
std::string ResourcesStrings() { return (fs::path(SourceRoot()) / "resources" / "strings" / "Trovary.txt").string(); }

class ResourceScanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    asked_ = new Asked(ScanSources(SourceRoot(), ModuleFolders()));
    skin_ = new SkinNames(ScanSkin(ResourcesSkin()));
  }
  static void TearDownTestSuite() {
    delete asked_;
    delete skin_;
    asked_ = nullptr;
    skin_ = nullptr;
  }
  static Asked* asked_;
  static SkinNames* skin_;
};
Asked* ResourceScanTest::asked_ = nullptr;
SkinNames* ResourceScanTest::skin_ = nullptr;

TEST_F(ResourceScanTest, EveryStringKeyTheModuleLoadsHasATextInTheStringTable) {
  EXPECT_EQ(Missing(asked_->stringKeys, TableKeys(ResourcesStrings())), "")
      << "string keys that resources/strings/Trovary.txt lacks";
}

TEST_F(ResourceScanTest, EveryFieldOfAFormattedTextIsANameTheSourcesFillIn) {
  std::string unknown;
  for (const auto& [key, fields] : TableFields(ResourcesStrings()))
    for (const std::string& field : fields)
      if (!asked_->names.count(field)) unknown += "  " + key + ": $" + field + "$\n";
  EXPECT_EQ(unknown, "") << "fields that no source names, so they would show as written";
}

TEST_F(ResourceScanTest, EverySkinPartTheModuleBuildsStandsInTheSkin) {
  EXPECT_EQ(Missing(asked_->skinParts, skin_->parts), "") << "skin parts that resources/skin lacks";
  EXPECT_TRUE(asked_->unknownBuilders.empty())
      << "files that join \"Trovary.xml|\" with a name the scan cannot read (teach it the builder): "
      << *asked_->unknownBuilders.begin();
}

TEST_F(ResourceScanTest, EverySkinStyleAndClassTheModuleAsksForStandsInTheSkin) {
  EXPECT_EQ(Missing(asked_->skinStyles, skin_->styles), "") << "skin styles that resources/skin lacks";
  EXPECT_EQ(Missing(asked_->skinClasses, skin_->classes), "") << "skin classes that resources/skin lacks";
}

// The scan reads each way the module names a resource: a key in a call or a table, a part in a
// whole reference, in a builder's argument or in a named constant, a style and a class given
// as attributes; names in comments are not asked for.
TEST(ResourceScan, ReadsEveryWayTheSourcesNameAResourceAndNotComments) {
  KWTestClient client;
  const fs::path root = client.PathIn("scan");
  fs::create_directories(root / "items");
  std::ofstream(root / "items" / "Sample.cpp") << R"(
constexpr char16_t kPart[] = u"Misc\\Trovary.xml|WholePart";
constexpr char16_t kStyleName[] = u"NamedStyle";
// u"Trovary_InAComment" and "Misc\\Trovary.xml|CommentPart"
/* u"Trovary_InABlock" */
void F() {
  Show(KWLoadString(u"Trovary_Called", u"platform"));
  static const Entry table[] = {{1, u"Trovary_InATable"}, {2, u"GroupCollection_Name"}};
  BuildItemPanel(static_cast<IPWElement*>(this), u"ItemPart", Margins(1, 2), panel_);
  BuildPart(kOther);
  look->SetString("style", u"LinkLook");
  look->SetString("skinstyle", u"RowLook");
  skin->SetString("class", u"TreeLook");
  setup->SetStyleName(kStyleName);
  const char* text = "a \"quoted\" Trovary_NotAKey, (x";
}
)";
  const Asked asked = ScanSources(root.string(), {"items"});
  const auto names = [](const Uses& uses) {
    std::set<std::string> out;
    for (const auto& [name, where] : uses) out.insert(name);
    return out;
  };
  EXPECT_EQ(names(asked.stringKeys),
            (std::set<std::string>{"GroupCollection_Name", "Trovary_Called", "Trovary_InATable"}));
  EXPECT_EQ(names(asked.skinParts), (std::set<std::string>{"ItemPart", "WholePart"}));
  EXPECT_EQ(names(asked.skinStyles), (std::set<std::string>{"LinkLook", "NamedStyle", "RowLook"}));
  EXPECT_EQ(names(asked.skinClasses), (std::set<std::string>{"TreeLook"}));
  EXPECT_EQ(asked.stringKeys.at("Trovary_Called"), (std::set<std::string>{"items/Sample.cpp:7"}));
  EXPECT_EQ(Missing(asked.skinParts, {"WholePart"}), "  ItemPart (items/Sample.cpp:9)\n");

  std::ofstream(root / "table.txt") << "# $NOTE$ in a comment\nMove= Moving $CUR$ of $TOTAL$ items, $5 each\nPlain=text\n";
  const std::map<std::string, std::set<std::string>> fields = TableFields((root / "table.txt").string());
  EXPECT_EQ(fields, (std::map<std::string, std::set<std::string>>{{"Move", {"CUR", "TOTAL"}}}));
  EXPECT_EQ(TableKeys((root / "table.txt").string()), (std::set<std::string>{"Move", "Plain"}));
}

}  // namespace
