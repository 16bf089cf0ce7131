/*
 * Checks what a log line carries after it went through the macros or the write functions. Each
 * test writes a line and reads it back from the test client, whose clock moves only when told, so
 * times can be compared exactly.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/base/KWCoreLog.h"
#include "testing/client/KWClientFixture.h"

namespace {

class CoreLogTest : public KWClientFixture {
 protected:
  KWLogLine OnlyLine() {
    std::vector<KWLogLine> lines = client().LogLines();
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. The empty
    // case is handled below so that back() is not called on an empty list.
    EXPECT_EQ(1u, lines.size());
    return lines.empty() ? KWLogLine() : lines.back();
  }
};

TEST_F(CoreLogTest, LineCarriesFixedTextsCallerLineTagAndClocks) {
  client().Advance(2500);
  // Has to stay directly above the macro call, as the expected number is that of the next line.
  const int line = __LINE__ + 1;
  TROVARY_LOG(2, u"CKWFoo::Bar!done[dwLocalID=%d][cid=%s]", 7, u"c-\u6536");

  const KWLogLine l = OnlyLine();
  // The macro passes these fixed words in place of the real file and function names.
  EXPECT_EQ(u"file", l.file);
  EXPECT_EQ(u"func", l.function);
  EXPECT_EQ(static_cast<DWORD>(line), l.record.line);
  EXPECT_EQ(2u, l.record.level);
  EXPECT_EQ(u"Trovary", l.tag);
  EXPECT_EQ("CKWFoo::Bar!done[dwLocalID=7][cid=c-\xE6\x94\xB6]", l.text);
  EXPECT_EQ(2500u, l.record.tickCount);
  // 2500 ms add 2 whole seconds to the wall time, while the tick count keeps the milliseconds.
  EXPECT_EQ(static_cast<int64_t>(KWTestClient::kStartWallMs / 1000 + 2), l.record.wallTime);
  EXPECT_EQ(static_cast<DWORD>(syscall(SYS_gettid)), l.record.threadId);
}

TEST_F(CoreLogTest, OnlyLevelsFourAndUpCarryAPerformanceStamp) {
  struct Case {
    DWORD level;
    bool stamped;
  };
  for (const Case& c : {Case{2, false}, Case{3, false}, Case{4, true}, Case{5, true}}) {
    // OnlyLine expects exactly one line, so the previous round's line has to go first.
    client().ClearLog();
    WriteLog(u"file", 1, u"func", c.level, kTrovaryLogTag, u"%s", u"x");
    const KWLogLine l = OnlyLine();
    EXPECT_EQ(c.level, l.record.level);
    EXPECT_EQ(c.stamped, l.record.perfStamp != 0) << "level " << c.level;
  }
}

TEST_F(CoreLogTest, StringObjectArgumentIsPassedAsItsText) {
  CKWStringW name(u"report.docx");
  WriteLogStrArg(u"file", 42, u"func", 3, u"FileCollect", u"CLogic4File::Start!%s[%d]", name, 9);

  const KWLogLine l = OnlyLine();
  EXPECT_EQ("CLogic4File::Start!report.docx[9]", l.text);
  EXPECT_EQ(u"FileCollect", l.tag);
  EXPECT_EQ(42u, l.record.line);
  EXPECT_EQ(3u, l.record.level);
}

TEST_F(CoreLogTest, TaggedMacroUsesTheGivenModuleTag) {
  TROVARY_LOG_TAG(u"filecollection", 3, u"%s", u"x");
  EXPECT_EQ(u"filecollection", OnlyLine().tag);
}

}  // namespace
