/*
 * Exercises the log sink, the string table, CFmtString field replacement and the data folder
 * setting. Log lines go from the Log helper through KWLog_DoKWLogVW to whichever sink is
 * installed, where LogCapture or a lambda collects them. String table tests write real files with
 * TempFolder, load them and read entries back through Text. Sink, table and data folder are
 * reached through static calls and outlast a single test, so the tests clear the sink, restore the
 * folder and use separate key prefixes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "client/basalt/CFmtString.h"
#include "client/com/KWEnvironment.h"
#include "client/basalt/KWLog.h"
#include "client/basalt/KWStringTable.h"

namespace {

namespace fs = std::filesystem;

// KWLog_DoKWLogVW takes a va_list, so this wrapper builds one from ordinary arguments. A null fmt
// is passed on as it is, which one test relies on.
void Log(const KWLogRecord* record, const char16_t* tag, const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  KWLog_DoKWLogVW(record, tag, fmt, ap);
  va_end(ap);
}

// Installs itself as the sink for its lifetime. The mutex guards lines_ because a sink runs on the
// thread that logs.
class LogCapture {
 public:
  LogCapture() {
    KWLogSink::SetSink([this](const KWLogLine& l) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(l);
    });
  }
  // The installed lambda holds this, so it has to be removed before the members go away.
  ~LogCapture() { KWLogSink::SetSink({}); }
  // Returns a copy made under the lock, so the caller can index it while further lines arrive.
  std::vector<KWLogLine> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<KWLogLine> lines_;
};

TEST(KWLog, CaptureReceivesRecordTagAndFormattedText) {
  LogCapture capture;
  KWLogRecord r;
  r.file = u"file";
  r.line = 42;
  r.function = u"func";
  r.level = 3;
  r.threadId = 7;
  r.tickCount = 1234;
  r.wallTime = 1700000000;
  r.perfStamp = 0;
  // Covers the three argument kinds the text relies on: a plain int, a UTF-16 string that must
  // come out as UTF-8 (U+4E2D becomes E4 B8 AD), and a 64-bit value. 1 << 33 is 8589934592, which
  // would be lost if %I64u read only 32 bits.
  Log(&r, u"Trovary", u"CKWX::Run!Failed[dwLocalID=%d][cid=%s][size=%I64u]", 5, u"\u4e2d", 1ull << 33);
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  const KWLogLine& l = lines[0];
  EXPECT_EQ(l.tag, u"Trovary");
  EXPECT_EQ(l.record.level, 3u);
  EXPECT_EQ(l.record.line, 42u);
  EXPECT_EQ(l.record.threadId, 7u);
  EXPECT_EQ(l.record.tickCount, 1234u);
  EXPECT_EQ(l.record.wallTime, 1700000000);
  EXPECT_EQ(l.file, u"file");
  EXPECT_EQ(l.function, u"func");
  EXPECT_EQ(l.text, "CKWX::Run!Failed[dwLocalID=5][cid=\xE4\xB8\xAD][size=8589934592]");
}

// Null record, tag and format still deliver one line, with empty strings and a zeroed level, so a
// sink need not expect a line to be dropped.
TEST(KWLog, MissingPiecesGiveEmptyFields) {
  LogCapture capture;
  Log(nullptr, nullptr, nullptr);
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].tag.empty());
  EXPECT_TRUE(lines[0].text.empty());
  EXPECT_TRUE(lines[0].file.empty());
  EXPECT_EQ(lines[0].record.level, 0u);
}

TEST(KWLog, ClearedSinkReceivesNothingMore) {
  std::vector<std::string> seen;
  KWLogSink::SetSink([&seen](const KWLogLine& l) { seen.push_back(l.text); });
  Log(nullptr, u"T", u"%s", u"one");
  KWLogSink::SetSink({});
  Log(nullptr, u"T", u"%s", u"two");
  EXPECT_EQ(seen, std::vector<std::string>{"one"});
}

TEST(KWLog, SinkMayReplaceItselfWhileRunning) {
  std::vector<std::string> first, second;
  KWLogSink::SetSink([&](const KWLogLine& l) {
    first.push_back(l.text);
    // Replaces the sink from inside its own call. SetSink must therefore not wait for the running
    // sink to finish, or this would hang. Line "a" stays with the first sink and "b" goes to the
    // second.
    KWLogSink::SetSink([&second](const KWLogLine& m) { second.push_back(m.text); });
  });
  Log(nullptr, u"T", u"a");
  Log(nullptr, u"T", u"b");
  KWLogSink::SetSink({});
  EXPECT_EQ(first, std::vector<std::string>{"a"});
  EXPECT_EQ(second, std::vector<std::string>{"b"});
}

TEST(KWLog, EveryLineReachesOneSinkWhileSinksAreSwapped) {
  // Four threads log 400 lines each, so the two counters must add up to 1600 whatever the split
  // between them. A smaller sum means a line fell into a gap during a swap, a larger one that a
  // line was delivered twice.
  constexpr int kThreads = 4;
  constexpr int kLines = 400;
  std::atomic<int> a{0}, b{0};
  auto sinkA = [&a](const KWLogLine&) { a.fetch_add(1); };
  auto sinkB = [&b](const KWLogLine&) { b.fetch_add(1); };
  KWLogSink::SetSink(sinkA);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < kLines; ++i) Log(nullptr, u"T", u"%d", i);
    });
  // The two lambdas have different types, so both are converted to Sink to give the conditional
  // one common type. Even i installs sinkB, odd i sinkA.
  for (int i = 0; i < 300; ++i) KWLogSink::SetSink(i % 2 ? KWLogSink::Sink(sinkA) : KWLogSink::Sink(sinkB));
  // All writers must be finished before the sink is cleared; lines logged after that would be
  // counted by neither.
  for (auto& th : threads) th.join();
  KWLogSink::SetSink({});
  EXPECT_EQ(a.load() + b.load(), kThreads * kLines);
}

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the XXXXXX in place, so the path is kept in a writable string and copied
    // to path_ after the call.
    std::string tmpl = (fs::temp_directory_path() / "kwstrings-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempFolder() {
    // With an error_code, remove_all reports failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const fs::path p = path_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned. Binary mode keeps the \r\n and BOM bytes of the test data unchanged.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string Text(const char16_t* key) { return KWLoadString(key, u"platform").ToUtf8(); }

TEST(KWStringTable, ParsesKeyValueFile) {
  TempFolder dir;
  // The data holds one trap per line: a BOM before the first comment, an equals sign inside that
  // comment, mixed \r\n and \n endings, and a last line without an ending. Keys are trimmed but
  // values are not, so "ST_Spaced" keeps its trailing space. A value runs from the first equals
  // sign, giving "a=b=c", and a repeated key takes the later value.
  const std::string file = dir.Write("strings.txt",
                                     "\xEF\xBB\xBF# a comment=not a key\r\n"
                                     "ST_Plain=Hello\r\n"
                                     "\r\n"
                                     "   # indented comment\n"
                                     "  ST_Spaced  =kept as written \r\n"
                                     "ST_Eq=a=b=c\n"
                                     "ST_Lines=one\\ntwo\\n\n"
                                     "ST_Slash=C:\\temp\\x\n"
                                     "ST_Empty=\n"
                                     "ST_Utf8=\xE6\x94\xB6\xE8\x97\x8F\n"
                                     "no equals sign here\n"
                                     "=no key\n"
                                     "ST_Twice=first\n"
                                     "ST_Twice=second\n"
                                     "ST_Last=no newline at end");
  ASSERT_TRUE(KWStringTable::LoadFile(file));
  const struct {
    const char16_t* key;
    const char* want;
  } cases[] = {
      {u"ST_Plain", "Hello"},
      {u"ST_Spaced", "kept as written "},
      {u"ST_Eq", "a=b=c"},
      {u"ST_Lines", "one\ntwo\n"},
      {u"ST_Slash", "C:\\temp\\x"},
      {u"ST_Empty", ""},
      {u"ST_Utf8", "\xE6\x94\xB6\xE8\x97\x8F"},
      {u"ST_Twice", "second"},
      {u"ST_Last", "no newline at end"},
      {u"# a comment", ""},
      {u"ST_Missing", ""},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.key), c.want) << KWToUtf8(c.key);
  EXPECT_TRUE(KWLoadString(nullptr, u"platform").IsEmpty());
}

TEST(KWStringTable, LaterLoadsReplaceEntriesAndKeepOthers) {
  TempFolder dir;
  ASSERT_TRUE(KWStringTable::LoadFile(dir.Write("a.txt", "ST2_A=1\nST2_B=2\n")));
  ASSERT_TRUE(KWStringTable::LoadFile(dir.Write("b.txt", "ST2_B=3\n")));
  EXPECT_EQ(Text(u"ST2_A"), "1");
  EXPECT_EQ(Text(u"ST2_B"), "3");
  // A missing file and a folder both fail to load, and the entries loaded before must survive the
  // failure.
  EXPECT_FALSE(KWStringTable::LoadFile((dir.path() / "absent.txt").string()));
  EXPECT_FALSE(KWStringTable::LoadFile(dir.path().string()));
  EXPECT_EQ(Text(u"ST2_B"), "3");

  KWStringTable::Set(u"ST2_C", u"set");
  EXPECT_EQ(Text(u"ST2_C"), "set");
  KWStringTable::Clear();
  EXPECT_EQ(Text(u"ST2_A"), "");
  EXPECT_EQ(Text(u"ST2_C"), "");
}

TEST(KWStringTable, ReadsWhileAnotherThreadLoads) {
  TempFolder dir;
  const std::string file = dir.Write("t.txt", "ST3_K=value\n");
  ASSERT_TRUE(KWStringTable::LoadFile(file));
  std::thread loader([&file] {
    for (int i = 0; i < 50; ++i) KWStringTable::LoadFile(file);
  });
  // The loader keeps reloading the same file, so a read may fall in the middle of a load. It must
  // still find "value"; a load that emptied the table first would let an empty string through.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(Text(u"ST3_K"), "value");
  loader.join();
}

TEST(CFmtString, ReplacesSetFieldsOnly) {
  CFmtString f;
  f.PropertyString(u"NAME", u"Bob");
  f.PropertyDWord(u"COUNT", 4294967295u);
  f.Property(u"PAIR", u"%d-%s", 3, u"x");
  f.PropertyString(u"EMPTY", nullptr);
  // The value looks like a field itself. It must come out as $NAME$, not Bob, which shows that
  // inserted text is not scanned again.
  f.PropertyString(u"TRICK", u"$NAME$");
  const struct {
    const char16_t* text;
    const char16_t* want;
  } cases[] = {
      {u"Hello $NAME$!", u"Hello Bob!"},
      {u"$COUNT$ items", u"4294967295 items"},
      {u"$PAIR$", u"3-x"},
      {u"$NAME$ and $NAME$", u"Bob and Bob"},
      {u"$NAME$$PAIR$", u"Bob3-x"},
      {u"[$EMPTY$]", u"[]"},
      {u"$UNKNOWN$ $NAME$", u"$UNKNOWN$ Bob"},
      {u"costs $5, $NAME$", u"costs $5, Bob"},
      {u"$$NAME$", u"$Bob"},
      {u"$UNKNOWN$$NAME$$", u"$UNKNOWN$Bob$"},
      {u"end $", u"end $"},
      {u"$", u"$"},
      {u"$name$", u"$name$"},
      {u"$TRICK$", u"$NAME$"},
      {u"no fields", u"no fields"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(f.DoFormat(c.text).ToUtf8(), KWToUtf8(c.want)) << KWToUtf8(c.text);
  EXPECT_TRUE(f.DoFormat(nullptr).IsEmpty());

  f.PropertyString(u"NAME", u"Ann");
  EXPECT_EQ(f.DoFormat(u"$NAME$").ToUtf8(), "Ann");
  EXPECT_EQ(CFmtString().DoFormat(u"image_url$INDEX$").ToUtf8(), "image_url$INDEX$");
}

TEST(KWClientEnv, DataFolderDropsTrailingSlashes) {
  // The folder is shared by the whole process, so the old value is put back at the end. Trailing
  // slashes go, except that "/" alone must remain the root.
  const std::string before = KWClientEnv::GetDataFolder();
  const struct {
    const char* in;
    const char* want;
  } cases[] = {{"/data/user/", "/data/user"},
               {"/data/user//", "/data/user"},
               {"/data", "/data"},
               {"/", "/"},
               {"", ""}};
  for (const auto& c : cases) {
    KWClientEnv::SetDataFolder(c.in);
    EXPECT_EQ(KWClientEnv::GetDataFolder(), c.want) << c.in;
  }
  KWClientEnv::SetDataFolder(before);
}

}  // namespace
