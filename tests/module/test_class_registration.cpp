/*
 * Tests how a class name becomes its registration texts and how a whole class map is written to
 * and removed from the registry. The name tests call BuildClassRegistration alone and need no
 * fixture. The map tests run on the client fixture and read the result back through
 * KWRegistry::ListClasses.
 */
#include <gtest/gtest.h>

#include "client/com/KWRegistration.h"
#include "module/ClassMap.h"
#include "module/ClassRegistration.h"
#include "testing/client/KWClientFixture.h"

namespace {

constexpr CLSID kClsid = KWGuidLiteral("5C9A7D30-8E4F-4BA2-9D53-4E6F70819201");
constexpr CLSID kClsid2 = KWGuidLiteral("5C9A7D30-8E4F-4BA2-9D53-4E6F70819202");

struct ProgIdCase {
  const char* name;
  const char* progId;
  const char* versionIndependent;
};

// A prog id is the name, a dot, a copy of the name and ".1". That leaves 39 - 3 - n characters for
// the copy of a name of n: 18 for 18, but 17 for 19 and 6 for 30.
TEST(ClassRegistrationNames, ProgIdCutsTheSecondCopyToStayWithin39Characters) {
  const ProgIdCase cases[] = {
      {"CLogic4File", "CLogic4File.CLogic4File.1", "CLogic4File.CLogic4File"},
      {"C", "C.C.1", "C.C"},
      // 18 characters: exactly 39 with the whole second copy.
      {"CKWCollectionLogic", "CKWCollectionLogic.CKWCollectionLogic.1",
       "CKWCollectionLogic.CKWCollectionLogic"},
      // One more character costs two of the second copy.
      {"CKWCollectionLogicX", "CKWCollectionLogicX.CKWCollectionLogi.1",
       "CKWCollectionLogicX.CKWCollectionLogi"},
      {"CGroupCollectionMgr", "CGroupCollectionMgr.CGroupCollectionM.1",
       "CGroupCollectionMgr.CGroupCollectionM"},
      {"CKWCollectionTipsWndForVelaTab", "CKWCollectionTipsWndForVelaTab.CKWCol.1",
       "CKWCollectionTipsWndForVelaTab.CKWCol"},
      // The longest name a class may have keeps one character.
      {"CAbcdefghijklmnopqrstuvwxyz01234567", "CAbcdefghijklmnopqrstuvwxyz01234567.C.1",
       "CAbcdefghijklmnopqrstuvwxyz01234567.C"},
  };
  for (const ProgIdCase& c : cases) {
    SCOPED_TRACE(c.name);
    const KWClassRegistration reg = BuildClassRegistration(c.name, kClsid, "/lib/libtrovary.so");
    EXPECT_EQ(c.progId, reg.progId);
    EXPECT_EQ(c.versionIndependent, reg.versionIndependentProgId);
    EXPECT_EQ(std::string(c.name) + " Object", reg.description);
    EXPECT_EQ(kClsid, reg.clsid);
    EXPECT_EQ("/lib/libtrovary.so", reg.modulePath);
    EXPECT_LE(reg.progId.size(), kMaxProgIdLength);
  }
}

TEST(ClassRegistrationNames, EveryAllowedNameLengthFitsAndKeepsAsMuchAsFits) {
  for (size_t n = 1; n <= kMaxClassNameLength; ++n) {
    const std::string name(n, 'N');
    const KWClassRegistration reg = BuildClassRegistration(name, kClsid, "/m.so");
    EXPECT_LE(reg.progId.size(), kMaxProgIdLength) << n;
    // The version-independent id is the name, a dot and the copy, so taking off n + 1 leaves the
    // length of the copy.
    const size_t second = reg.versionIndependentProgId.size() - n - 1;
    EXPECT_EQ(std::min(n, kMaxProgIdLength - n - 3), second) << n;
  }
}

// Fills the create slot of the map entries. It makes no object, and nulls the result as COM asks
// of a failing call.
HRESULT NoCreate(REFIID, void** ppv) {
  *ppv = nullptr;
  return E_NOTIMPL;
}

using ClassMapRegistration = KWClientFixture;

TEST_F(ClassMapRegistration, RegistersTheMapIdempotentlyAndUnregistersIt) {
  const KWClassEntry map[] = {
      {&kClsid, "CLogic4Text", &NoCreate},
      {&kClsid2, "CGroupCollectionMgr", &NoCreate},
  };
  ASSERT_EQ(S_OK, RegisterClassMap(map, 2, "/lib/libtrovary.so"));
  // The second call must succeed and leave two classes, not four.
  ASSERT_EQ(S_OK, RegisterClassMap(map, 2, "/lib/libtrovary.so"));
  std::vector<KWClassRegistration> all = KWRegistry::ListClasses();
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ("CLogic4Text.CLogic4Text.1", all[0].progId);
  EXPECT_EQ("CGroupCollectionMgr.CGroupCollectionM.1", all[1].progId);
  EXPECT_EQ("CGroupCollectionMgr Object", all[1].description);
  EXPECT_EQ("/lib/libtrovary.so", all[1].modulePath);

  EXPECT_EQ(S_OK, UnregisterClassMap(map, 2));
  EXPECT_TRUE(KWRegistry::ListClasses().empty());
  EXPECT_EQ(S_OK, UnregisterClassMap(map, 2)) << "unregistering twice is harmless";
}

// The first entry of the map is valid, so an empty registry afterwards shows that the map was
// checked as a whole before anything was written.
TEST_F(ClassMapRegistration, RefusesAMapThatCannotBeRegisteredAndWritesNothing) {
  const KWClassEntry tooLong[] = {
      {&kClsid, "CLogic4Text", &NoCreate},
      {&kClsid2, "CAbcdefghijklmnopqrstuvwxyz012345678", &NoCreate},  // 36 characters
  };
  EXPECT_EQ(SELFREG_E_CLASS, RegisterClassMap(tooLong, 2, "/lib/libtrovary.so"));
  // A count of 1 hides the long name, so the refusal can come only from the empty path.
  EXPECT_EQ(SELFREG_E_CLASS, RegisterClassMap(tooLong, 1, "")) << "no module path";
  EXPECT_TRUE(KWRegistry::ListClasses().empty());
  // The empty path does no harm here, as there is no class to write it for.
  EXPECT_EQ(S_OK, RegisterClassMap(nullptr, 0, "")) << "an empty map has nothing to do";
}

}  // namespace
