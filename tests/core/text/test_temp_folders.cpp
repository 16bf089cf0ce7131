// The one check that a path lies inside the module's temporary folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/basalt/KWFileSystem.h"
#include "core/text/TempFolders.h"
#include "testing/client/KWClientFixture.h"

namespace {

namespace fs = std::filesystem;

class TempFoldersTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    FS::RemoveFileSystem(kTempAlias);
    FS::RemoveFileSystem(kTempImageAlias);
    fs::create_directories(client().PathIn("t/Image"));
    ASSERT_TRUE(SUCCEEDED(FS::AddFileSystem(1, W("t"), kTempAlias)));
    ASSERT_TRUE(SUCCEEDED(FS::AddFileSystem(1, W("t/Image"), kTempImageAlias)));
  }
  CKWStringW W(const std::string& relative) { return CKWStringW::FromUtf8(client().PathIn(relative)); }
};

TEST_F(TempFoldersTest, OnlyPathsBelowTheFoldersCountAsInside) {
  struct Case {
    const char* name;
    CKWStringW path;
    bool image;
    bool anyTemp;
  };
  const Case kCases[] = {
      {"image alias path", u"TrovaryTempImagePath:a.png", true, true},
      {"temp alias path", u"TrovaryTempPath:page.html", false, true},
      {"plain path in the image folder", W("t/Image/a.png"), true, true},
      {"plain path in a sub-folder", W("t/Image/sub/a.png"), true, true},
      {"backslashes", W("t\\Image\\a.png"), true, true},
      {"dot segments that stay inside", W("t/Image/./x/../a.png"), true, true},
      {"dot segments that climb out", W("t/Image/../../secret.png"), false, false},
      {"image folder to its parent", W("t/Image/../page.html"), false, true},
      {"a sibling sharing the name as prefix", W("t/Image2/a.png"), false, true},
      {"a sibling of the temporary folder", W("t2/a.png"), false, false},
      {"the folder itself", W("t/Image"), false, true},
      {"the folder with a trailing separator", W("t/Image/"), false, true},
      {"elsewhere", W("elsewhere/a.png"), false, false},
      {"an alias path climbing out", u"TrovaryTempImagePath:../../a.png", false, false},
      {"another alias", u"Trovary:a.png", false, false},
      {"a relative plain path", u"t/Image/a.png", false, false},
      {"empty", u"", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.image, IsTempImagePath(c.path)) << c.path.ToUtf8();
    EXPECT_EQ(c.anyTemp, IsInsideTempFolders(c.path)) << c.path.ToUtf8();
  }
}

TEST_F(TempFoldersTest, ALinkInsideThatLeadsOutCountsWhereItLeads) {
  fs::create_directories(client().PathIn("home"));
  std::ofstream(client().PathIn("home/own.png")) << "x";
  fs::create_directory_symlink(client().PathIn("home"), client().PathIn("t/Image/linked"));
  EXPECT_FALSE(IsTempImagePath(W("t/Image/linked/own.png")));
  EXPECT_FALSE(IsInsideTempFolders(W("t/Image/linked/own.png")));
}

TEST_F(TempFoldersTest, UnmountedFoldersHoldNothing) {
  FS::RemoveFileSystem(kTempImageAlias);
  EXPECT_FALSE(IsTempImagePath(W("t/Image/a.png")));
  EXPECT_TRUE(IsInsideTempFolders(W("t/Image/a.png"))) << "still below TrovaryTempPath:";
  FS::RemoveFileSystem(kTempAlias);
  EXPECT_FALSE(IsInsideTempFolders(W("t/Image/a.png")));
}

}  // namespace
