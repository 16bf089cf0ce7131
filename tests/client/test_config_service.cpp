/*
 * Tests the config service, where a named section is a live tree of values that callers change in
 * place and that a commit writes to a .cfg file in the signed-in user's folder. Many tests store a
 * value, drop or reset the service, and open the section again, so that the answer has to come
 * from disk. The path helper lets a test check, read or damage that file without going through the
 * service. User and data folder are process-wide settings, so a test that changes one puts it back
 * before it relies on it again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/com/KWEnvironment.h"
#include "client/granite/KWContact.h"
#include "client/services/IKWConfigService.h"
#include "testing/client/KWClientFixture.h"

namespace {

namespace fs = std::filesystem;

class ConfigServiceTest : public KWClientFixture {
 protected:
  // EXPECT is used in the helpers because a gtest ASSERT returns without a value and would not
  // compile in a function that returns one.
  CKWComPtr<IKWConfigService> NewService() {
    CKWComPtr<IKWConfigService> s;
    EXPECT_EQ(S_OK, KWCreateConfigService(&s));
    return s;
  }
  CKWComPtr<IKWData> Open(IKWConfigService* s, const char16_t* name) {
    CKWComPtr<IKWData> t;
    EXPECT_EQ(S_OK, s->OpenSection(name, &t));
    return t;
  }
  // Spells out the file layout the tests rely on: for "TrovaryConfig" and uin 20002 the path is
  // 20002/config/TrovaryConfig.cfg inside the client's folder.
  std::string SectionFile(const char* name, DWORD uin = KWTestClient::kSelfUin) {
    return client().PathIn(std::to_string(uin) + "/config/" + name + ".cfg");
  }
  // A file that cannot be opened yields an empty vector, not an error, so callers have to check
  // the size.
  std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Truncating matters when the new bytes are shorter than the file, because otherwise the old
  // tail would survive behind them.
  void WriteAll(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(ConfigServiceTest, CommittedValuesOfEveryKindAreReadByANewService) {
  {
    // The block ends this service before the second one is made, so the checks below cannot be
    // answered from a tree still in memory.
    CKWComPtr<IKWConfigService> s = NewService();
    CKWComPtr<IKWData> t = Open(s, u"TrovaryConfig");
    t->SetDWord("dwFolderLimit", 50);
    t->SetBool("bDescEnd", true);
    t->SetInt("nX", -120);
    t->SetString("strSavePath", u"/home/\u6587");
    const uint8_t time[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    t->SetBytes("StartTime3", time, sizeof time);
    CKWComPtr<IKWData> editor;
    t->GetOrCreateData("infEditor", &editor);
    editor->SetBool("bZoomed", true);
    editor->SetInt("nWidth", 628);
    CKWComPtr<IKWArray> records;
    t->GetOrCreateArray("arrRecords", &records);
    records->AddString(u"newest");
    records->AddString(u"older");
    ASSERT_EQ(S_OK, s->CommitSection(u"TrovaryConfig"));
  }
  CKWComPtr<IKWConfigService> s = NewService();
  CKWComPtr<IKWData> t = Open(s, u"TrovaryConfig");
  EXPECT_EQ(50u, t->GetDWord("dwFolderLimit"));
  EXPECT_TRUE(t->GetBool("bDescEnd"));
  EXPECT_EQ(-120, t->GetInt("nX"));
  EXPECT_EQ(u"/home/\u6587", t->GetString("strSavePath").str());
  CKWComPtr<IKWBuffer> time;
  ASSERT_EQ(S_OK, t->GetBuffer("StartTime3", &time));
  ASSERT_EQ(8u, time->GetSize());
  EXPECT_EQ(8, time->GetData()[7]);
  CKWComPtr<IKWData> editor;
  ASSERT_EQ(S_OK, t->GetData("infEditor", &editor));
  EXPECT_TRUE(editor->GetBool("bZoomed"));
  EXPECT_EQ(628, editor->GetInt("nWidth"));
  CKWComPtr<IKWArray> records;
  ASSERT_EQ(S_OK, t->GetArray("arrRecords", &records));
  ASSERT_EQ(2u, records->GetCount());
  EXPECT_EQ(u"newest", records->GetString(0).str());
}

TEST_F(ConfigServiceTest, OpenersShareOneLiveTree) {
  CKWComPtr<IKWConfigService> s = NewService();
  CKWComPtr<IKWData> a = Open(s, u"TrovaryConfig");
  a->SetDWord("dwTotal", 9);
  CKWComPtr<IKWData> b = Open(s, u"TrovaryConfig");
  // Nothing was committed, so 9 can only be seen because both openers hold the same tree.
  EXPECT_EQ(9u, b->GetDWord("dwTotal"));
  // Sections are separate trees.
  CKWComPtr<IKWData> other = Open(s, u"FileAddCollectionDomain");
  EXPECT_FALSE(other->HasField("dwTotal"));
}

TEST_F(ConfigServiceTest, UncommittedValuesAreWrittenWhenTheServiceGoes) {
  {
    CKWComPtr<IKWConfigService> s = NewService();
    // No commit follows. Locals die in reverse order, so the tree pointers go first and the
    // service last, and its end has to trigger the write.
    CKWComPtr<IKWData> t = Open(s, u"FileAddCollectionDomain");
    CKWComPtr<IKWData> last;
    t->GetOrCreateData("FileAddCollectionKey", &last);
    last->SetDWord("dwId", 77);
  }
  CKWComPtr<IKWConfigService> s = NewService();
  CKWComPtr<IKWData> t = Open(s, u"FileAddCollectionDomain");
  CKWComPtr<IKWData> last;
  ASSERT_EQ(S_OK, t->GetData("FileAddCollectionKey", &last));
  EXPECT_EQ(77u, last->GetDWord("dwId"));
}

TEST_F(ConfigServiceTest, ResetForgetsWhatWasNotCommitted) {
  CKWComPtr<IKWConfigService> s = NewService();
  Open(s, u"TrovaryConfig")->SetDWord("dwTotal", 1);
  ASSERT_EQ(S_OK, s->CommitSection(u"TrovaryConfig"));
  Open(s, u"TrovaryConfig")->SetDWord("dwTotal", 2);
  // The file holds 1 and the live tree holds 2. Without the reset, the next open would share the
  // live tree and read 2.
  s->Reset();
  EXPECT_EQ(1u, Open(s, u"TrovaryConfig")->GetDWord("dwTotal"));
}

TEST_F(ConfigServiceTest, SectionsThatNobodyChangedWriteNoFile) {
  {
    CKWComPtr<IKWConfigService> s = NewService();
    Open(s, u"TrovaryConfig");
    EXPECT_EQ(S_OK, s->CommitAll());
  }
  // Checked after the block so that the write at the service's end is covered as well as
  // CommitAll.
  EXPECT_FALSE(fs::exists(SectionFile("TrovaryConfig")));
}

TEST_F(ConfigServiceTest, WritesLeaveNoTempFiles) {
  CKWComPtr<IKWConfigService> s = NewService();
  CKWComPtr<IKWData> t = Open(s, u"TrovaryConfig");
  for (DWORD i = 0; i < 5; ++i) {
    t->SetDWord("dwTotal", i);
    ASSERT_EQ(S_OK, s->CommitSection(u"TrovaryConfig"));
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(SectionFile("TrovaryConfig")).parent_path()))
    names.push_back(e.path().filename().string());
  // Comparing the whole folder listing catches a leftover under whatever name, so the test need
  // not know how temporary files are called.
  EXPECT_EQ(std::vector<std::string>{"TrovaryConfig.cfg"}, names);
}

TEST_F(ConfigServiceTest, DamagedFileGivesAnEmptySectionAndALogLine) {
  {
    CKWComPtr<IKWConfigService> s = NewService();
    Open(s, u"TrovaryConfig")->SetDWord("dwFolderLimit", 33);
    ASSERT_EQ(S_OK, s->CommitSection(u"TrovaryConfig"));
  }
  const std::vector<char> good = ReadAll(SectionFile("TrovaryConfig"));
  // The cases below index and shrink this copy. With an empty vector, size() - 3 would wrap round
  // to a huge count, so a missing file has to stop the test here.
  ASSERT_GT(good.size(), 16u);
  struct Damage {
    const char* name;
    void (*apply)(std::vector<char>&);
  };
  const Damage cases[] = {
      {"payload byte flipped", [](std::vector<char>& v) { v[v.size() - 1] ^= 0x20; }},
      {"truncated", [](std::vector<char>& v) { v.resize(v.size() - 3); }},
      {"header only", [](std::vector<char>& v) { v.resize(10); }},
      {"empty", [](std::vector<char>& v) { v.clear(); }},
      {"foreign text", [](std::vector<char>& v) { v.assign({'[', 'c', 'f', 'g', ']', '\n'}); }},
      {"newer version", [](std::vector<char>& v) { v[4] = 2; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the good bytes in every round, since the round before has rewritten the file
    // with its own commit.
    std::vector<char> bad = good;
    c.apply(bad);
    WriteAll(SectionFile("TrovaryConfig"), bad);
    // Cleared per case, so a line left by an earlier case cannot satisfy the check.
    client().ClearLog();
    CKWComPtr<IKWConfigService> s = NewService();
    CKWComPtr<IKWData> t = Open(s, u"TrovaryConfig");
    EXPECT_EQ(0u, t->GetCount());
    EXPECT_TRUE(client().HasLogLine("damaged file")) << c.name;
    // The next write replaces the damaged file.
    t->SetDWord("dwFolderLimit", 44);
    ASSERT_EQ(S_OK, s->CommitSection(u"TrovaryConfig"));
    s->Reset();
    EXPECT_EQ(44u, Open(s, u"TrovaryConfig")->GetDWord("dwFolderLimit"));
  }
}

TEST_F(ConfigServiceTest, SectionsBelongToTheSignedInUser) {
  CKWComPtr<IKWConfigService> s = NewService();
  Open(s, u"TrovaryConfig")->SetDWord("dwTotal", 1);
  ASSERT_EQ(S_OK, s->CommitSection(u"TrovaryConfig"));

  // The same service object goes on across the change of user. The same section name must now lead
  // to another tree and file, and switching back must give 1 again, not 2.
  Util::Contact::SetSelfUin(20002);
  CKWComPtr<IKWData> other = Open(s, u"TrovaryConfig");
  EXPECT_FALSE(other->HasField("dwTotal"));
  other->SetDWord("dwTotal", 2);
  ASSERT_EQ(S_OK, s->CommitSection(u"TrovaryConfig"));
  EXPECT_TRUE(fs::exists(SectionFile("TrovaryConfig", 20002)));

  Util::Contact::SetSelfUin(KWTestClient::kSelfUin);
  EXPECT_EQ(1u, Open(s, u"TrovaryConfig")->GetDWord("dwTotal"));
}

TEST_F(ConfigServiceTest, RefusesBadNamesAndAMissingUser) {
  CKWComPtr<IKWConfigService> s = NewService();
  CKWComPtr<IKWData> t;
  for (const char16_t* bad : {u"", u"../x", u"a/b", u".hidden", u"sp ace", u"\u6587"}) {
    EXPECT_EQ(E_INVALIDARG, s->OpenSection(bad, &t)) << KWToUtf8(bad);
    // A refused open must leave the output null, which also keeps t fit for the next round.
    EXPECT_FALSE(t);
  }
  EXPECT_EQ(E_INVALIDARG, s->OpenSection(nullptr, &t));
  EXPECT_EQ(E_POINTER, s->OpenSection(u"TrovaryConfig", nullptr));
  std::u16string longName(65, u'a');
  EXPECT_EQ(E_INVALIDARG, s->OpenSection(longName.c_str(), &t));
  EXPECT_EQ(E_FAIL, s->CommitSection(u"NeverOpened"));

  // The name is valid from here on, so the error changes from E_INVALIDARG to E_FAIL: the
  // surroundings are wrong, not the argument.
  Util::Contact::SetSelfUin(0);
  EXPECT_EQ(E_FAIL, s->OpenSection(u"TrovaryConfig", &t));
  // The user is restored before the folder is changed, so the next failure can have just one
  // cause.
  Util::Contact::SetSelfUin(KWTestClient::kSelfUin);
  std::string folder = KWClientEnv::GetDataFolder();
  KWClientEnv::SetDataFolder("");
  EXPECT_EQ(E_FAIL, s->OpenSection(u"TrovaryConfig", &t));
  KWClientEnv::SetDataFolder(folder);
  EXPECT_EQ(S_OK, s->OpenSection(u"TrovaryConfig", &t));
}

TEST_F(ConfigServiceTest, ReachedThroughThePlatformCore) {
  CKWComPtr<IKWConfigService> s = NewService();
  ASSERT_EQ(S_OK, client().Core()->RegisterService(SID_KWConfigService, s));
  CKWComPtr<IKWConfigService> found;
  ASSERT_EQ(S_OK, client().Core()->GetService(SID_KWConfigService, KW_IID(IKWConfigService),
                                              reinterpret_cast<void**>(&found)));
  // Equal pointers show that the core hands out the registered object itself and not a new service
  // with its own trees.
  EXPECT_EQ(s.get(), found.get());
  client().Core()->UnregisterService(SID_KWConfigService);
}

}  // namespace
