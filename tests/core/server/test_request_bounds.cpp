// Commands and uploads are bounded: a server that goes silent fails them after the stall time-out
// of the client's clock, a reply larger than a packet fails while it arrives, and no redirect
// takes the frame (whose head holds the login key) to another origin.
#include <filesystem>
#include <string>
#include <vector>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWStringTable.h"
#include "testing/module/LogicBaseTestHelpers.h"

namespace {

using namespace logictest;

using RequestBoundsTest = LogicBaseTest;

// Passing the error code makes a missing folder give an empty list instead of an exception, so a
// folder that was never created counts as empty. Subfolders are listed as entries but not
// searched.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path().string());
  return out;
}

// The held reply keeps the connection open without an answer, so nothing but the stall check can
// end the command. Time moves only by Advance on the client's clock, and the test need not wait in
// real time.
TEST_F(RequestBoundsTest, CommandToASilentServerFailsAsTimedOutAfterThirtySecondsWithoutProgress) {
  server_.QueueReply("POST", KWLoopbackServer::kCmdPath, KWServerReply::Held(KWServerReply::Status(200)));
  CTestLogic& logic = NewLogic();
  ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::GetCollectorUserInfo), nullptr, nullptr));
  // The clock must not move before the server has the request; otherwise the time-out could cover
  // the sending too.
  ASSERT_TRUE(server_.WaitForHeld(1));

  // The request's bytes went out at the start: no failure before the time-out has passed since.
  const uint64_t start = KWClock::TickCount64();
  // Stops one check interval short of the time-out, where the command must still be running.
  client().Advance(kRequestStallTimeoutMs - KWHTTP_STALL_CHECK_MS);
  EXPECT_EQ(0u, logic.completions);
  // The stall is noticed at a periodic check, so the failure may come somewhat after the limit.
  // Ten more intervals are allowed, and the loop ends at the first completion.
  for (int i = 0; i < 10 && logic.completions == 0; ++i) client().Advance(KWHTTP_STALL_CHECK_MS);
  ASSERT_EQ(1u, logic.completions) << "the silent server still holds the command";
  EXPECT_GE(KWClock::TickCount64() - start, kRequestStallTimeoutMs);

  const std::vector<HandlerCall> failed = logic.Named("UpdateUIStatusByNetWorkFailed");
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ(KWHTTP_RESULT_TIMEOUT, failed[0].code);
  EXPECT_EQ(1, failed[0].cErrType);
  EXPECT_EQ(0u, logic.RunningRequestCount());
  server_.ReleaseHeld();
}

TEST_F(RequestBoundsTest, ReplyLargerThanAPacketFailsAsTooLargeAndLeavesNoFile) {
  // The body is exactly kPacketLimit bytes long, and that already counts as too large.
  server_.QueueReply("POST", KWLoopbackServer::kCmdPath,
                     KWServerReply::Bytes(std::string(ServerPackHeader::kPacketLimit, 'x')));
  CTestLogic& logic = NewLogic();
  ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::GetCollectorUserInfo), nullptr, nullptr));
  ASSERT_TRUE(PumpUntilCompleted(logic, 1));

  const std::vector<HandlerCall> failed = logic.Named("UpdateUIStatusByNetWorkFailed");
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ(KWHTTP_RESULT_TOO_LARGE, failed[0].code);
  // The oversized reply must end as a network failure and not reach the reply handler as well.
  EXPECT_TRUE(logic.Named("OnCollectionCmdReply").empty());
  EXPECT_TRUE(FilesIn(client().PathIn("HttpTemp")).empty());
}

// Commands and uploads are each redirected once to another origin and once within their own. The
// second server differs from the first by its port, which is enough to make it another origin.
TEST_F(RequestBoundsTest, CommandsAndUploadsFollowRedirectsOnlyWithinTheirOrigin) {
  struct Case {
    const char* name;
    bool upload;
    bool otherOrigin;
  };
  const Case cases[] = {
      {"command to another port", false, true},
      {"upload to another port", true, true},
      {"command within the origin", false, false},
      {"upload within the origin", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KWLoopbackServer other;
    ASSERT_TRUE(other.IsListening());
    const std::string target = c.upload ? KWLoopbackServer::kUploadPath : KWLoopbackServer::kCmdPath;
    const std::string moved = "/moved" + target;
    // The client is sent to a path that does nothing but redirect, so a request seen at the real
    // target shows that the redirect was followed.
    KWStringTable::Set(c.upload ? u"URL_Trovary_Upload" : u"URL_Trovary_CMD",
                       CKWStringW::FromUtf8(server_.Url(moved)).c_str());
    server_.ClearRequests();
    // Status 307 keeps the method and the body. A client that followed it would post the whole
    // frame or picture again at the new place, which is what must not happen across origins.
    server_.SetReply("POST", moved,
                     KWServerReply::Status(307).WithHeader(
                         "Location", c.otherOrigin ? other.Url(target) : server_.Url(target)));

    CTestLogic& logic = NewLogic();
    if (c.upload) {
      CKWComPtr<IKWBuffer> picture;
      ASSERT_EQ(S_OK, Util::Data::CreateKWBuffer("picture", 7, &picture));
      ASSERT_TRUE(logic.SendPictureUpload(CKWStringW(u"pic1"), picture, nullptr, nullptr));
    } else {
      ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::GetCollectorUserInfo), nullptr, nullptr));
    }
    ASSERT_TRUE(PumpUntilCompleted(logic, 1));

    const std::vector<HandlerCall> failed = logic.Named("UpdateUIStatusByNetWorkFailed");
    if (c.otherOrigin) {
      // Checking the error code alone would not do: the request could have been sent to the other
      // server before the failure was told.
      EXPECT_EQ(0u, other.RequestCount()) << "the request reached the other server";
      ASSERT_EQ(1u, failed.size());
      EXPECT_EQ(KWHTTP_RESULT_REDIRECT_REFUSED, failed[0].code);
    } else {
      EXPECT_TRUE(failed.empty());
      // Exactly one request at the target: the redirect is followed, and the body is not posted
      // there twice.
      EXPECT_EQ(1u, server_.RequestsTo(target).size());
    }
    // Removes the redirect and restores the usual addresses, so the next case does not start from
    // this one's setup.
    server_.ClearHandlers();
    server_.ApplyToStringTable();
  }
}

}  // namespace
