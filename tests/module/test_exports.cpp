/*
 * Tests the built module from outside, in two ways. ModuleExports loads the library and calls its
 * four exports in this process, and ModuleSymbols reads its dynamic symbol table with nm. The
 * HostProgram tests run the host as a child process through RunCommand and judge it by its exit
 * code and printed text, some of them against a loopback server that lives in the test. The
 * expected texts therefore follow the host's output word for word, blanks included, and change
 * with it.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "client/com/KWRegistration.h"
#include "core/server/CoreRequests.h"
#include "module/ClassMap.h"
#include "module/ClassRegistration.h"
#include "testing/client/KWClientFixture.h"
#include "testing/server/KWCollectionProtocol.h"
#include "testing/server/KWServerItems.h"
#include "tests/module/loaded_module_fixture.h"

namespace {

constexpr CLSID kUnknownClass = KWGuidLiteral("7EBC9F50-A061-4DC4-8F75-608192A30401");

// Falls back to the path as given when it cannot be resolved, for example because the file does
// not exist.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Single quotes stop the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; its stdout and stderr together, and its exit code (-1 when it did not
// exit normally).
std::string RunCommand(const std::string& command, int* exitCode) {
  std::string output;
  // popen reads only the standard output, so the error output is sent to the same pipe.
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    *exitCode = -1;
    return output;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) output.append(buf, n);
  // Called after the pipe has been read to its end; pclose waits for the child and returns its
  // wait status, which the macros below take apart.
  const int status = pclose(p);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

class ModuleExports : public LoadedModuleFixture<KWClientFixture> {
 protected:
  // The registry may hold classes of other modules, so those of this library are picked by path.
  // The test path is resolved first, since the comparison is of plain text.
  std::vector<KWClassRegistration> ModuleClasses() {
    std::vector<KWClassRegistration> mine;
    for (KWClassRegistration& c : KWRegistry::ListClasses())
      if (c.modulePath == RealPath(TROVARY_MODULE_PATH)) mine.push_back(std::move(c));
    return mine;
  }
};

TEST_F(ModuleExports, UnknownClassIsNotAvailableAndTheModuleCanUnload) {
  // Starts as a non-null value, so the null check below proves that the call cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject_(kUnknownClass, KW_IID(IClassFactory), &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_POINTER, getClassObject_(kUnknownClass, KW_IID(IClassFactory), nullptr));
  EXPECT_EQ(S_OK, canUnloadNow_());
}

TEST_F(ModuleExports, RegisteringTwiceChangesNothingAndUnregisteringRemovesTheClasses) {
  size_t count = 0;
  // This is the map linked into the test program, while registerServer_ runs the code of the
  // loaded library; the two have to agree.
  const KWClassEntry* map = TrovaryClassMap(&count);

  ASSERT_EQ(S_OK, registerServer_());
  const std::vector<KWClassRegistration> first = ModuleClasses();
  ASSERT_EQ(count, first.size());
  for (size_t i = 0; i < count; ++i) {
    KWClassRegistration reg;
    ASSERT_TRUE(KWRegistry::LookupClass(*map[i].clsid, &reg)) << map[i].className;
    EXPECT_EQ(std::string(map[i].className) + " Object", reg.description);
    // Declared inside the loop, so each class object is released at the end of its pass; one still
    // held would keep the module from unloading at the end.
    CKWComPtr<IClassFactory> factory;
    EXPECT_EQ(S_OK,
              getClassObject_(*map[i].clsid, KW_IID(IClassFactory), reinterpret_cast<void**>(&factory)));
  }

  ASSERT_EQ(S_OK, registerServer_());
  const std::vector<KWClassRegistration> second = ModuleClasses();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].clsid, second[i].clsid);
    EXPECT_EQ(first[i].progId, second[i].progId);
  }

  ASSERT_EQ(S_OK, unregisterServer_());
  EXPECT_TRUE(ModuleClasses().empty());
  // Unregistering classes that are already gone still succeeds.
  EXPECT_EQ(S_OK, unregisterServer_());
  EXPECT_EQ(S_OK, canUnloadNow_());
}

// Names that the linker or a sanitizer build adds to the library, and which say nothing about the
// module's own exports.
bool IsToolchainSymbol(const std::string& name) {
  static const std::set<std::string> kLinkerSymbols = {"_init", "_fini", "__bss_start", "_edata", "_end",
                                                       "__end__", "_etext", "__data_start"};
  static const char* const kSanitizerPrefixes[] = {"__asan_", "__ubsan_", "__sanitizer_", "__lsan_",
                                                   "__interceptor_", "___interceptor_"};
  if (kLinkerSymbols.count(name)) return true;
  // rfind with position 0 looks at the start of the name only, so this is a prefix test.
  for (const char* prefix : kSanitizerPrefixes)
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST(ModuleSymbols, OnlyTheFourExportsAreDefinedDynamically) {
  int rc = 0;
  // -D reads the dynamic table, which is what a loader sees, and --defined-only leaves out the
  // symbols the module imports.
  const std::string out = RunCommand("nm -D --defined-only " + Quote(TROVARY_MODULE_PATH), &rc);
  ASSERT_EQ(0, rc) << out;

  std::set<std::string> exports;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, type, name;
    // Lines that do not have an address, a type and a name are passed over.
    if (!(fields >> address >> type >> name)) continue;
    // Version nodes are absolute symbols named after the node.
    if (type == "A") continue;
    // Cuts a version suffix: "DllGetClassObject@@V1" becomes "DllGetClassObject". Without an '@'
    // find gives npos and the whole name stays.
    name = name.substr(0, name.find('@'));
    if (IsToolchainSymbol(name)) continue;
    // T is a global function. A weak symbol or a piece of data fails here, and its name still goes
    // into the set for the comparison below.
    EXPECT_EQ("T", type) << line;
    exports.insert(name);
  }
  EXPECT_EQ((std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                   "DllUnregisterServer"}),
            exports)
      << out;
}

// Each step is in the host's output, after the one before it.
template <size_t N>
void ExpectInOrder(const std::string& out, const char* const (&steps)[N]) {
  size_t at = 0;
  for (const char* step : steps) {
    const size_t found = out.find(step, at);
    // The assertion leaves only this helper, so the calling test goes on with its other checks.
    ASSERT_NE(std::string::npos, found) << "missing, or out of order: " << step << "\n" << out;
    // Goes on behind the found text, so a step listed twice needs two places in the output.
    at = found + strlen(step);
  }
}

using HostProgram = KWClientFixture;

// A loopback collection server holding `count` texts.
struct KWTextsServer {
  // The texts are added before the items are served, and all three members exist by the time this
  // body runs.
  explicit KWTextsServer(size_t count) {
    items.AddTexts(count);
    items.ServeOn(protocol);
  }
  // The protocol is built on the server, so the server has to be declared first; it is then also
  // destroyed after the protocol.
  KWLoopbackServer server;
  KWCollectionProtocol protocol{server};
  KWServerItems items;
};

TEST_F(HostProgram, WalksTheModuleThroughRegistrationAndUnloading) {
  const std::string data = client().PathIn("host/data");
  int rc = -1;
  const std::string out = RunCommand(Quote(TROVARY_HOST_PATH) + " --data " + Quote(data), &rc);
  ASSERT_EQ(0, rc) << out;
  EXPECT_TRUE(std::filesystem::is_directory(data)) << "the host creates its data folder";

  size_t count = 0;
  const KWClassEntry* map = TrovaryClassMap(&count);
  const char* const steps[] = {
      "data folder: ",
      "module: ",
      "DllRegisterServer: 0x00000000 (S_OK)",
      "registered classes: ",
      "DllRegisterServer again: 0x00000000 (S_OK), the registered classes did not change",
      "DllUnregisterServer: 0x00000000 (S_OK)",
      "the module's classes are gone",
      "registered classes: no classes registered",
      "DllCanUnloadNow: 0x00000000 (S_OK)",
      "module unloaded",
  };
  ExpectInOrder(out, steps);
  // The classes are counted, not listed: no line names one of them.
  const std::string n = std::to_string(count);
  // The line break after the number makes the match exact: a count of 1 is not found in a line
  // that says 12.
  EXPECT_NE(std::string::npos, out.find("registered classes: " + n + "\n")) << out;
  EXPECT_NE(std::string::npos, out.find("DllGetClassObject: " + n + " of " + n + " registered classes give their class object\n"))
      << out;
  for (size_t i = 0; i < count; ++i) {
    // The prog id depends on the class name alone, so the module path can be left empty.
    const std::string progId = BuildClassRegistration(map[i].className, *map[i].clsid, "").progId;
    EXPECT_EQ(std::string::npos, out.find(progId)) << progId;
  }
}

// Both lines about the service have to appear in this order: offered while the managers run, then
// withdrawn before the collection has stopped.
TEST_F(HostProgram, OffersTheDraftsCommitServiceWhileTheCollectionRuns) {
  int rc = -1;
  const std::string out = RunCommand(Quote(TROVARY_HOST_PATH) + " --data " + Quote(client().PathIn("drafts")), &rc);
  ASSERT_EQ(0, rc) << out;
  const char* const steps[] = {
      "collection manager ",
      "drafts manager ",
      "drafts commit service: offered",
      "drafts commit service: not offered",
      "collection stopped, shutdown queue run",
  };
  ExpectInOrder(out, steps);
}

TEST_F(HostProgram, ServerAddressesComeFromTheOptionsOrTheStringTable) {
  const std::string table = client().PathIn("strings.txt");
  FILE* f = fopen(table.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fputs("URL_Trovary_CMD=http://collect.example/cmd\n", f);
  // Closing the file writes the buffered line to disk before the host reads it.
  fclose(f);
  // With --server both addresses are built from one base. The string table sets just the commands
  // address, so the pictures stay unset, and without either option both do.
  const struct {
    std::string args;
    const char* line;
  } cases[] = {
      {"--server http://127.0.0.1:8080/",
       "collection server: commands http://127.0.0.1:8080/trovary/cmd, pictures http://127.0.0.1:8080/trovary/upload"},
      {"--strings " + Quote(table), "collection server: commands http://collect.example/cmd, pictures (not set)"},
      {"", "collection server: commands (not set), pictures (not set)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    int rc = -1;
    const std::string out =
        RunCommand(Quote(TROVARY_HOST_PATH) + " --data " + Quote(client().PathIn("srv")) + " " + c.args, &rc);
    EXPECT_EQ(0, rc) << out;
    EXPECT_NE(std::string::npos, out.find(c.line)) << out;
  }
}

struct HostFailure {
  // Goes into the command line unquoted, so "--module x" reaches the host as an option and its
  // value.
  const char* args;
  const char* message;
};

// The valid --data comes first, so in the "--data" case the second one stands at the end of the
// line without a value.
TEST_F(HostProgram, FailsWithAClearMessage) {
  const HostFailure cases[] = {
      {"--module /nonexistent/libtrovary.so", "cannot load the module /nonexistent/libtrovary.so"},
      // A library that loads but is no module.
      {"--module libc.so.6", "the module does not export DllCanUnloadNow"},
      {"--frobnicate", "unknown or incomplete option \"--frobnicate\""},
      {"--data", "unknown or incomplete option \"--data\""},
      {"--strings /nonexistent/strings.txt", "cannot read the string table /nonexistent/strings.txt"},
  };
  for (const HostFailure& c : cases) {
    SCOPED_TRACE(c.args);
    int rc = 0;
    const std::string out =
        RunCommand(Quote(TROVARY_HOST_PATH) + " --data " + Quote(client().PathIn("fail")) + " " + c.args, &rc);
    // The shell also returns an error when it cannot start the host, so the message is checked as
    // well.
    EXPECT_NE(0, rc) << out;
    EXPECT_NE(std::string::npos, out.find(c.message)) << out;
  }
}

// A store file that cannot be read is kept, and the host says so instead of a store of 0 items.
TEST_F(HostProgram, UnreadableStoreFileIsReportedInWordsAndFailsTheRun) {
  KWTextsServer served(3);
  KWLoopbackServer& server = served.server;
  ASSERT_TRUE(server.IsListening());
  const std::string data = client().PathIn("unreadable");
  const std::string root = data + "/Users/10001/Trovary";
  std::filesystem::create_directories(root);
  // A plain run of 'x' bytes, which has no database structure the host could open.
  const std::string garbage(8192, 'x');
  {
    FILE* f = fopen((root + "/ty3.db").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(garbage.data(), 1, garbage.size(), f);
    fclose(f);
  }
  int rc = 0;
  const std::string out = RunCommand(
      Quote(TROVARY_HOST_PATH) + " --data " + Quote(data) + " --server " + Quote(server.BaseUrl()) + " --pull", &rc);
  EXPECT_NE(0, rc) << out;
  EXPECT_NE(std::string::npos, out.find("store: the store file ty3.db cannot be read or written")) << out;
  EXPECT_EQ(std::string::npos, out.find("store: 0 items")) << out;
  FILE* f = fopen((root + "/ty3.db").c_str(), "rb");
  ASSERT_NE(nullptr, f);
  // The buffer has 16 spare bytes, so a file that has grown also fails the comparison; it is then
  // cut to the bytes actually read.
  std::string kept(garbage.size() + 16, '\0');
  kept.resize(fread(kept.data(), 1, kept.size(), f));
  fclose(f);
  EXPECT_EQ(garbage, kept);

  // The same pull with a readable store succeeds.
  const std::string fresh = client().PathIn("readable");
  const std::string ok = RunCommand(
      Quote(TROVARY_HOST_PATH) + " --data " + Quote(fresh) + " --server " + Quote(server.BaseUrl()) + " --pull", &rc);
  EXPECT_EQ(0, rc) << ok;
  // The pulled texts and the new store's own guide note, which the host waited for.
  EXPECT_NE(std::string::npos, ok.find("\nstore: 4 items")) << ok;
  size_t texts = 0;
  // Starts at the store listing, so rows of the window printed earlier are not counted. The step
  // of 8 is the length of "  text  ", and the loop ends when no further one is found.
  for (size_t at = ok.find("\nstore: "); at != std::string::npos && (at = ok.find("  text  ", at)) != std::string::npos;
       at += 8)
    ++texts;
  EXPECT_EQ(3u, texts) << ok;
  // The guide note's local id is 1 or 4: its 100 ms timer may run before or after the pull is stored.
  EXPECT_TRUE(std::regex_search(ok, std::regex("\n       [14]                  note      status 3"))) << ok;
}

TEST_F(HostProgram, ThePulledItemsShowAsRowsOfTheOpenedWindowAndTheModuleUnloadsClean) {
  KWTextsServer served(3);
  KWLoopbackServer& server = served.server;
  ASSERT_TRUE(server.IsListening());
  int rc = 0;
  const std::string out = RunCommand(Quote(TROVARY_HOST_PATH) + " --data " + Quote(client().PathIn("window")) +
                                         " --server " + Quote(server.BaseUrl()) + " --pull",
                                     &rc);
  // A sanitizer's report at unload fails the run too.
  EXPECT_EQ(0, rc) << out;
  // The two positions also show that the store listing comes after the window.
  const size_t window = out.find("collection window: ");
  ASSERT_NE(std::string::npos, window) << out;
  const size_t end = out.find("store: ", window);
  ASSERT_NE(std::string::npos, end) << out;
  // The new store's guide note is in before the window opens (the host waits for it), so the one
  // page holds it too, the oldest, below the pulled texts; none of them carries a status mark.
  // Its local id depends on whether its 100 ms timer ran before the pulled items were stored.
  EXPECT_TRUE(std::regex_search(out, std::regex("list pull: done, 3 new or changed items, the server has no more\n"
                                                "new store: its guide note is in \\(local id [14], never sent\\)\n"
                                                "collection window: 4 rows shown\n"
                                                "  text      item 2 \\| synced\n"
                                                "  text      item 1 \\| synced\n"
                                                "  text      item 0 \\| synced\n"
                                                "  note      Keep chats, links, pictures, files and notes in your "
                                                "collection and find them again anywhere\\. \\| synced\n"
                                                "profile of the chosen row: ")))
      << out;
  // The server's own address is allowed the key with https only: its http page is refused, the
  // https one at the same host and port gets it (the module read the setting), and the key itself
  // is never printed.
  const std::string authority = server.BaseUrl().substr(server.BaseUrl().find("://") + 3);
  const std::string origin = "https://" + authority.substr(0, authority.find('/'));
  EXPECT_NE(std::string::npos, out.find("collection-service address allowed the client key: " + origin + "\n")) << out;
  EXPECT_NE(std::string::npos,
            out.find("page http://" + origin.substr(8) + "/trovary/page asks for the client key: refused\n"))
      << out;
  EXPECT_NE(std::string::npos, out.find("page " + origin + "/trovary/page asks for the client key: given\n")) << out;
  EXPECT_EQ(std::string::npos, out.find("demo-value-added-sign")) << out;
}

// A title of several lines is printed as one row, in the window's rows and in the store's listing.
TEST_F(HostProgram, ATitleOfSeveralLinesIsOneRowOfTheWindowAndOfTheStore) {
  // Starts without texts, so the record put below is the one item the server has to give.
  KWTextsServer served(0);
  KWServerRecord record;
  record.cid = "cid-lines";
  // The line break, the carriage return and the tab each turn into one blank, so "\r\n" leaves two
  // between "second line" and "third line".
  record.brief = "first line\nsecond line\r\nthird\tline";
  served.items.Put(record);
  int rc = 0;
  const std::string out = RunCommand(Quote(TROVARY_HOST_PATH) + " --data " + Quote(client().PathIn("lines")) +
                                         " --server " + Quote(served.server.BaseUrl()) + " --pull",
                                     &rc);
  EXPECT_EQ(0, rc) << out;
  const struct {
    const char* section;
    std::regex row;
  } kCases[] = {
      {"collection window: ", std::regex("\n  text      first line second line  third line \\| synced\n")},
      {"\nstore: ", std::regex("\n +[0-9]+  cid-lines +text +status 3  first line second line  third line\n")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.section);
    const size_t at = out.find(c.section);
    ASSERT_NE(std::string::npos, at) << out;
    // The search starts at the section's own heading, so a row printed in an earlier section
    // cannot satisfy it.
    EXPECT_TRUE(std::regex_search(out.substr(at), c.row)) << out;
  }
  // No output line may begin with a later part of the title, which is how an unreplaced line break
  // would show.
  EXPECT_EQ(std::string::npos, out.find("\nsecond line")) << out;
  EXPECT_EQ(std::string::npos, out.find("\nthird")) << out;
}

TEST_F(HostProgram, ALinkTheServerRefusedShowsItsFailureInTheWindowsStatusColumn) {
  KWTextsServer served(1);
  // Makes the server answer the add-link command with return code 1 while the pull goes on as
  // usual.
  served.protocol.SetReply(TrovaryCmd::AddLink, KWCommandReply::Retcode(1));
  // Both runs share this command line and with it the data folder, so the second one finds the
  // link that the first one stored.
  const std::string host = Quote(TROVARY_HOST_PATH) + " --data " + Quote(client().PathIn("refused")) +
                           " --server " + Quote(served.server.BaseUrl()) + " --pull";
  int rc = 0;
  const std::string first = RunCommand(host + " --collect-link https://example.org/refused", &rc);
  // The refused link has to fail the first run, although the link itself stays in the store.
  EXPECT_NE(0, rc) << first;
  // The next run's window shows the stored link beside the pulled text, as the rows show them.
  const std::string out = RunCommand(host, &rc);
  EXPECT_EQ(0, rc) << out;
  const size_t window = out.find("collection window: ");
  ASSERT_NE(std::string::npos, window) << out;
  // Only the text between the window's heading and the store listing is searched, as the status
  // words could also occur elsewhere in the output.
  const std::string shown = out.substr(window, out.find("store: ", window) - window);
  EXPECT_NE(std::string::npos, shown.find("| failed")) << shown;
  // The pulled text has to keep its own status beside the failed link.
  EXPECT_NE(std::string::npos, shown.find(" | synced\n")) << shown;
}

}  // namespace
