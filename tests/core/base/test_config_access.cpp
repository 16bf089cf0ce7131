/*
 * Checks the typed configuration helpers and the saved position of the editor window. Values pass
 * through the client's configuration service: without it reads and writes fail, and a missing key
 * leaves the caller's variable as it was. A placement is a small data tree that is copied when
 * saved and again when loaded, and loading hands it out only if it suits the given screen size.
 * One test starts two clients in turn on the same data folder to show that values survive a
 * restart.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "testing/client/KWClientFixture.h"

namespace {

// Builds a tree with the keys that the placement code reads; the numbers are not checked here, so
// tests can pass rectangles that do not fit.
CKWComPtr<IKWData> Placement(bool zoomed, int x, int y, int width, int height) {
  CKWComPtr<IKWData> p;
  EXPECT_EQ(S_OK, Util::Data::CreateKWData(&p));
  p->SetBool("bZoomed", zoomed);
  p->SetInt("nX", x);
  p->SetInt("nY", y);
  p->SetInt("nWidth", width);
  p->SetInt("nHeight", height);
  return p;
}

using ConfigAccessTest = KWClientFixture;

TEST_F(ConfigAccessTest, WithoutTheServiceNothingIsReadOrWritten) {
  ASSERT_EQ(S_OK, client().Core()->UnregisterService(SID_KWConfigService));
  // Values that differ from the result of a cleared output, so a helper that wrote on failure
  // would be noticed.
  DWORD value = 77;
  BOOL flag = TRUE;
  EXPECT_FALSE(ConfigSetDword("dwFolderLimit", 5));
  EXPECT_FALSE(ConfigGetDword("dwFolderLimit", &value));
  EXPECT_FALSE(ConfigGetBool("bDescEnd", &flag));
  EXPECT_EQ(77u, value);
  EXPECT_TRUE(flag);
}

TEST_F(ConfigAccessTest, TypedValuesReadBackAndMissingKeysKeepTheDefault) {
  DWORD value = 77;
  BOOL flag = TRUE;
  EXPECT_FALSE(ConfigGetDword("dwTotal", &value));
  EXPECT_FALSE(ConfigGetBool("bDescEnd", &flag));
  EXPECT_EQ(77u, value);
  EXPECT_TRUE(flag);

  // 4294967294 lies above the signed 32-bit range and shows that the value comes back unsigned and
  // whole.
  EXPECT_TRUE(ConfigSetDword("dwTotal", 0xFFFFFFFEu));
  EXPECT_TRUE(ConfigSetBool("bDescEnd", FALSE));
  EXPECT_TRUE(ConfigGetDword("dwTotal", &value));
  EXPECT_TRUE(ConfigGetBool("bDescEnd", &flag));
  EXPECT_EQ(0xFFFFFFFEu, value);
  EXPECT_FALSE(flag);
}

TEST(ConfigPersistenceTest, ValuesWrittenByOneClientAreReadByTheNextOnTheSameDataFolder) {
  const std::string kept = [] {
    const char* base = getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, so the string must be writable and
    // afterwards holds the real folder name. A failure gives an empty string, which the assertion
    // below catches.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/trovary-config.XXXXXX";
    return std::string(mkdtemp(pattern.data()) ? pattern.c_str() : "");
  }();
  ASSERT_FALSE(kept.empty());

  {
    KWTestClient first(kept);
    ASSERT_TRUE(ConfigSetDword("dwFolderLimit", 30));
    ASSERT_TRUE(ConfigSetBool("bDescEnd", TRUE));
    SaveEditorPlacement(Placement(false, 10, 20, 700, 500));
  }
  {
    KWTestClient second(kept);
    DWORD limit = 0;
    BOOL descEnd = FALSE;
    EXPECT_TRUE(ConfigGetDword("dwFolderLimit", &limit));
    EXPECT_TRUE(ConfigGetBool("bDescEnd", &descEnd));
    EXPECT_EQ(30u, limit);
    EXPECT_TRUE(descEnd);
    CKWComPtr<IKWData> placement;
    ASSERT_TRUE(LoadEditorPlacement(&placement, 1920, 1080));
    EXPECT_EQ(20, placement->GetInt("nY"));
  }
  // The overload with an error code does not throw if the folder cannot be removed.
  std::error_code ec;
  std::filesystem::remove_all(kept, ec);
}

// The table puts pairs on both sides of each limit: at least 628 by 370, no larger than the
// screen, and at least 108 pixels left to grab. For x = 1920 - 107 = 1813, 107 pixels remain and
// the placement is refused; at 1812 there are 108 and it is accepted. For a width of 700, x = 108
// - 700 = -592 puts the right edge at 108, which is just enough. A maximised window skips these
// checks.
TEST(EditorPlacementTest, UsableOnlyWhenItFitsAndCanBeGrabbed) {
  constexpr int W = 1920, H = 1080;
  struct Case {
    const char* what;
    bool zoomed;
    int x, y, width, height;
    bool usable;
  } cases[] = {
      {"smallest size at the origin", false, 0, 0, 628, 370, true},
      {"too narrow", false, 0, 0, 627, 370, false},
      {"too low", false, 0, 0, 628, 369, false},
      {"wider than the screen", false, 0, 0, W + 1, 500, false},
      {"as large as the screen", false, 0, 0, W, H, true},
      {"left edge 107 short of the right", false, W - 107, 0, 700, 500, false},
      {"left edge 108 short of the right", false, W - 108, 0, 700, 500, true},
      {"right edge only 107 in", false, 107 - 700, 0, 700, 500, false},
      {"right edge 108 in", false, 108 - 700, 0, 700, 500, true},
      {"top edge 107 above the bottom", false, 0, H - 107, 700, 500, false},
      {"bottom edge only 107 in", false, 0, 107 - 500, 700, 500, false},
      {"maximised, whatever the rectangle", true, -5000, -5000, 1, 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.usable, IsEditorPlacementUsable(Placement(c.zoomed, c.x, c.y, c.width, c.height), W, H))
        << c.what;
  EXPECT_FALSE(IsEditorPlacementUsable(nullptr, W, H));
}

TEST_F(ConfigAccessTest, SavedPlacementIsAWholeCopyInTheSection) {
  CKWComPtr<IKWData> placement = Placement(true, 1, 2, 800, 600);
  SaveEditorPlacement(placement);
  placement->SetInt("nX", 999);  // later changes to the caller's tree stay out

  CKWComPtr<IKWConfigService> service;
  ASSERT_EQ(S_OK, client().Core()->GetService(SID_KWConfigService, KW_IID(IKWConfigService),
                                              reinterpret_cast<void**>(&service)));
  CKWComPtr<IKWData> section, stored;
  // Reads the stored tree straight from the service, not through LoadEditorPlacement, so the copy
  // made by the save is what gets checked.
  ASSERT_EQ(S_OK, service->OpenSection(kTrovaryConfigSection, &section));
  ASSERT_EQ(S_OK, section->GetData(kEditorPlacementKey, &stored));
  EXPECT_TRUE(stored->GetBool("bZoomed"));
  EXPECT_EQ(1, stored->GetInt("nX"));
  EXPECT_EQ(600, stored->GetInt("nHeight"));
}

}  // namespace

namespace {

TEST_F(ConfigAccessTest, LoadedPlacementIsACopyOnlyWhenUsable) {
  CKWComPtr<IKWData> loaded;
  EXPECT_FALSE(LoadEditorPlacement(&loaded, 1920, 1080));
  EXPECT_FALSE(loaded);

  // One pixel below the smallest width: it is stored without complaint, but the load refuses it
  // and leaves the holder empty.
  SaveEditorPlacement(Placement(false, 0, 0, 627, 370));
  EXPECT_FALSE(LoadEditorPlacement(&loaded, 1920, 1080));
  EXPECT_FALSE(loaded);

  SaveEditorPlacement(Placement(false, 40, 50, 800, 600));
  ASSERT_TRUE(LoadEditorPlacement(&loaded, 1920, 1080));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(40, loaded->GetInt("nX"));
  EXPECT_EQ(600, loaded->GetInt("nHeight"));
  loaded->SetInt("nX", 1);  // a copy: the stored placement stays
  CKWComPtr<IKWData> again;
  ASSERT_TRUE(LoadEditorPlacement(&again, 1920, 1080));
  EXPECT_EQ(40, again->GetInt("nX"));
  // The same stored placement is 800 wide and no longer fits a width of 700, so usability is
  // judged at each load.
  EXPECT_FALSE(LoadEditorPlacement(&again, 700, 1080));  // a smaller screen now

  SaveEditorPlacement(Placement(true, 5000, 5000, 10, 10));
  EXPECT_TRUE(LoadEditorPlacement(&again, 700, 500));
}

}  // namespace
