/*
 * Checks the class registration store, a text file with one tab-separated line per class, through
 * the registry's public calls and by looking at the file itself. Registrations are built from a
 * short name, written, then read back by listing, by class id or by program id. Other tests plant
 * damaged lines by hand or take the store's folder away, to pin down what is skipped, what is
 * refused and which error comes back. The tests work under the data folder that the fixture's
 * client provides.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "client/com/KWEnvironment.h"
#include "client/com/KWRegistration.h"
#include "testing/client/KWClientFixture.h"

namespace {

constexpr CLSID kFirst = KWGuidLiteral("4B8F6C20-7D3E-4A91-8C42-3D5E6F708101");
constexpr CLSID kSecond = KWGuidLiteral("4B8F6C20-7D3E-4A91-8C42-3D5E6F708102");
constexpr CLSID kThird = KWGuidLiteral("4B8F6C20-7D3E-4A91-8C42-3D5E6F708103");

// Derives the fields from the name: "CA" gives "CA.CA.1", "CA.CA" and "CA Object". The
// damaged-file test spells out its good lines to match this pattern.
KWClassRegistration Reg(REFCLSID clsid, const std::string& name,
                        const std::string& path = "/opt/lib.so") {
  KWClassRegistration r;
  r.clsid = clsid;
  r.progId = name + "." + name + ".1";
  r.versionIndependentProgId = name + "." + name;
  r.description = name + " Object";
  r.modulePath = path;
  return r;
}

void ExpectSame(const KWClassRegistration& want, const KWClassRegistration& got) {
  EXPECT_EQ(want.clsid, got.clsid);
  EXPECT_EQ(want.progId, got.progId);
  EXPECT_EQ(want.versionIndependentProgId, got.versionIndependentProgId);
  EXPECT_EQ(want.description, got.description);
  EXPECT_EQ(want.modulePath, got.modulePath);
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

using KWRegistrationStore = KWClientFixture;

TEST_F(KWRegistrationStore, RoundTripsEveryFieldThroughTheFile) {
  EXPECT_EQ(client().PathIn("registry/classes.reg"), KWRegistry::StorePath());
  // Separators and escapes inside the fields must survive.
  KWClassRegistration odd = Reg(kSecond, "CTab");
  // Holds a real tab next to a backslash followed by the letter t, which must not be confused
  // after escaping, and ends in a backslash right before the field separator.
  odd.description = "a\tb\\t\nc\r\\";
  odd.modulePath = "/path with spaces/\xC3\xA9/lib.so";
  const KWClassRegistration plain = Reg(kFirst, "CPlain");
  ASSERT_EQ(S_OK, KWRegistry::RegisterClass(plain));
  ASSERT_EQ(S_OK, KWRegistry::RegisterClass(odd));

  std::vector<KWClassRegistration> all = KWRegistry::ListClasses();
  ASSERT_EQ(2u, all.size());
  // Listing keeps the order of registration, which the index checks here and below rely on.
  ExpectSame(plain, all[0]);
  ExpectSame(odd, all[1]);

  KWClassRegistration found;
  ASSERT_TRUE(KWRegistry::LookupClass(kSecond, &found));
  ExpectSame(odd, found);
  EXPECT_FALSE(KWRegistry::LookupClass(kThird, &found));
  CLSID clsid{};
  ASSERT_TRUE(KWRegistry::LookupProgId("CPlain.CPlain.1", &clsid));
  EXPECT_EQ(kFirst, clsid);
  ASSERT_TRUE(KWRegistry::LookupProgId("CTab.CTab", &clsid));
  EXPECT_EQ(kSecond, clsid);
  // Both full program ids are found, with and without the version, but a mere leading part is no
  // match.
  EXPECT_FALSE(KWRegistry::LookupProgId("CPlain", &clsid));

  // Written through a temp file that is gone afterwards.
  EXPECT_EQ((std::set<std::string>{"classes.reg", "classes.lock"}), FilesIn(client().PathIn("registry")));
}

TEST_F(KWRegistrationStore, ReRegisteringReplacesInPlaceAndUnregisterRemoves) {
  ASSERT_EQ(S_OK, KWRegistry::RegisterClasses({Reg(kFirst, "CA"), Reg(kSecond, "CB"), Reg(kThird, "CC")}));
  const KWClassRegistration renamed = Reg(kSecond, "CRenamed", "/new/lib.so");
  ASSERT_EQ(S_OK, KWRegistry::RegisterClass(renamed));

  std::vector<KWClassRegistration> all = KWRegistry::ListClasses();
  ASSERT_EQ(3u, all.size());
  // The replaced entry keeps its middle position instead of moving to the end.
  ExpectSame(renamed, all[1]);
  CLSID clsid{};
  // The old program id goes away together with the entry it belonged to.
  EXPECT_FALSE(KWRegistry::LookupProgId("CB.CB.1", &clsid));

  EXPECT_EQ(S_OK, KWRegistry::UnregisterClass(kSecond));
  EXPECT_EQ(S_FALSE, KWRegistry::UnregisterClass(kSecond));
  // kSecond is already gone, but removing kFirst is enough for the batch to report S_OK; S_FALSE
  // above came from a call that removed nothing.
  EXPECT_EQ(S_OK, KWRegistry::UnregisterClasses({kFirst, kSecond}));
  all = KWRegistry::ListClasses();
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ(kThird, all[0].clsid);
}

TEST_F(KWRegistrationStore, DamagedLinesAreSkippedAndDroppedOnRewrite) {
  // No class has been registered yet in this test, so the folder must be made before the file can
  // be written by hand.
  std::filesystem::create_directories(client().PathIn("registry"));
  const std::string good = KWGuidToStringA(kFirst) + "\tCA.CA.1\tCA.CA\tCA Object\t/lib.so\n";
  {
    // Binary mode keeps the line endings exactly as written, so the CR-LF case is the same on all
    // platforms.
    std::ofstream out(client().PathIn("registry/classes.reg"), std::ios::binary);
    // The garbage line needs its explicit length because it starts with a null byte, which would
    // otherwise end the string at once. The cut-off last line repeats kFirst, so it also shows
    // that a broken duplicate does not disturb the good entry.
    out << "# comment\n\n"
        << good
        << KWGuidToStringA(kSecond) + "\tonly\tthree\n"                              // too few fields
        << KWGuidToStringA(kSecond) + "\ta\tb\tc\td\te\n"                            // too many
        << "{not-a-guid}\tCX.CX.1\tCX.CX\tCX Object\t/lib.so\n"                      // bad class id
        << KWGuidToStringA(GUID_NULL) + "\tCN.CN.1\tCN.CN\tCN Object\t/lib.so\n"     // null class id
        << KWGuidToStringA(kThird) + "\tCB.CB.1\tCB.CB\tbad \\q escape\t/lib.so\n"   // unknown escape
        << KWGuidToStringA(kThird) + "\tCB.CB.1\tCB.CB\ttrailing \\\t/lib.so\n"      // cut escape
        << std::string("\0\xff\xfe garbage", 12) << "\n"
        << KWGuidToStringA(kSecond) + "\tCW.CW.1\tCW.CW\tCW Object\t/win.so\r\n"    // CR-LF is fine
        << KWGuidToStringA(kFirst).substr(0, 20);                                     // cut off last line
  }
  std::vector<KWClassRegistration> all = KWRegistry::ListClasses();
  ASSERT_EQ(2u, all.size());
  ExpectSame(Reg(kFirst, "CA", "/lib.so"), all[0]);
  // The path compares equal to "/win.so", so the carriage return was taken as part of the line end
  // and not of the last field.
  ExpectSame(Reg(kSecond, "CW", "/win.so"), all[1]);

  // Registering writes the file anew from the entries that could be read, which is how the damaged
  // lines disappear.
  ASSERT_EQ(S_OK, KWRegistry::RegisterClass(Reg(kThird, "CC")));
  all = KWRegistry::ListClasses();
  ASSERT_EQ(3u, all.size());
  std::ifstream in(client().PathIn("registry/classes.reg"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::string::npos, text.find("garbage"));
  EXPECT_EQ(std::string::npos, text.find("not-a-guid"));
}

TEST_F(KWRegistrationStore, FailsClearlyWithoutAStore) {
  EXPECT_EQ(E_INVALIDARG, KWRegistry::RegisterClass(Reg(GUID_NULL, "CNull")));
  // The valid first entry must not be stored either: a batch is checked as a whole before anything
  // is written.
  EXPECT_EQ(E_INVALIDARG, KWRegistry::RegisterClasses({Reg(kFirst, "CA"), Reg(GUID_NULL, "CNull")}));
  EXPECT_TRUE(KWRegistry::ListClasses().empty()) << "a refused batch writes nothing";

  // The store's folder is taken by a file: nothing can be written.
  { std::ofstream(client().PathIn("registry")) << "x"; }
  EXPECT_EQ(KW_E_WRITEFAULT, KWRegistry::RegisterClass(Reg(kFirst, "CA")));

  // Without a data folder, changes report their own error code, while listing and lookups just
  // find nothing.
  KWClientEnv::SetDataFolder(std::string());
  EXPECT_EQ(KW_E_NODATAFOLDER, KWRegistry::RegisterClass(Reg(kFirst, "CA")));
  EXPECT_EQ(KW_E_NODATAFOLDER, KWRegistry::UnregisterClass(kFirst));
  EXPECT_TRUE(KWRegistry::ListClasses().empty());
  EXPECT_EQ("", KWRegistry::StorePath());
  EXPECT_FALSE(KWRegistry::LookupClass(kFirst, nullptr));
}

}  // namespace
