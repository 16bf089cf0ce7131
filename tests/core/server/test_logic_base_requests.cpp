// The logic base's senders against the loopback collection server: what arrives on the wire, and
// what becomes of contexts and transfer objects of sends that do not start.
#include <string>
#include <vector>

#include "client/basalt/KWStringTable.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/LogicBaseTestHelpers.h"

namespace {

using namespace logictest;

// Turns each byte into two digits, high half first, so 0x89 becomes "89". It lets a mismatch in
// binary headers show up readably in the test output.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The bytes are read as unsigned because the shifted value is an array index. With a signed
  // char, 0x89 would be negative and index before the table.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Writes the highest byte first, whatever the byte order of the machine: 0x102 gives 00 00 01 02.
std::string BigEndian32(uint32_t v) {
  std::string s;
  // The shift has to be signed. It runs 24, 16, 8, 0 and the loop ends at -8, a value an unsigned
  // counter could never reach.
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
  return s;
}

// Takes the length from the string and not from a terminator, so pictures with zero bytes inside
// arrive whole.
CKWComPtr<IKWBuffer> BufferOf(const std::string& bytes) {
  CKWComPtr<IKWBuffer> buffer;
  Util::Data::CreateKWBuffer(bytes.data(), bytes.size(), &buffer);
  return buffer;
}

using LogicBaseRequestsTest = LogicBaseTest;

TEST_F(LogicBaseRequestsTest, CommandArrivesAsOneFramedPostWithTheClientsHeadAndCookie) {
  CTestLogic& logic = NewLogic();
  CKWComPtr<IKWBuffer> first;
  CKWComPtr<IKWBuffer> second;
  // Both packets are built before either is sent. The bytes go out as built, so the sequence
  // numbers 1 and 2 checked below follow the order of building.
  ASSERT_EQ(S_OK, logic.BuildGetUserInfoRequest(&first));
  ASSERT_EQ(S_OK, logic.BuildGetCustomGroupRequest(&second));
  ASSERT_TRUE(logic.SendCommand(first, nullptr, nullptr));
  // The first request is finished before the second starts, which makes the order of the server's
  // records certain and lets the loop below use one index for all lists.
  ASSERT_TRUE(PumpUntilCompleted(logic, 1));
  ASSERT_TRUE(logic.SendCommand(second, nullptr, nullptr));
  ASSERT_TRUE(PumpUntilCompleted(logic, 2));

  const std::vector<KWServerRequest> posts = server_.RequestsTo(KWLoopbackServer::kCmdPath);
  ASSERT_EQ(2u, posts.size());
  const std::vector<KWDecodedCommand> commands = protocol_.Commands();
  ASSERT_EQ(2u, commands.size());
  const CKWComPtr<IKWBuffer> sent[] = {first, second};
  const uint32_t cmds[] = {TrovaryCmd::GetCollectorUserInfo, TrovaryCmd::GetCustomGroup};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string& bytes = posts[i].body;
    EXPECT_EQ("POST", posts[i].method);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[i]->GetData()), sent[i]->GetSize()), bytes);

    const KWDecodedCommand& c = commands[i];
    ASSERT_TRUE(c.headParsed && c.bodyParsed);
    // Six fixed bytes, the total length, the body length and two zero bytes make 16. The total
    // includes this header: a 40-byte head with a 10-byte body gives 66, written 00000042, and a
    // body length of 0000000a. The literal needs its explicit length because it contains a zero
    // byte.
    const std::string header = std::string("\x20\x13\x03\x29\x00\x01", 6) + BigEndian32(bytes.size()) +
                               BigEndian32(c.bodyBytes.size()) + std::string(2, '\0');
    EXPECT_EQ(Hex(header), Hex(bytes.substr(0, 16)));
    // Header, head and body account for the whole post, so nothing may follow the body.
    EXPECT_EQ(16 + c.headBytes.size() + c.bodyBytes.size(), bytes.size());

    const nimbra::MsgHead& h = c.head;
    EXPECT_EQ(KWTestClient::kSelfUin, h.uin());
    EXPECT_EQ(i + 1, h.seq());
    EXPECT_EQ(1u, h.type());
    EXPECT_EQ(cmds[i], h.cmd());
    EXPECT_EQ(30243, h.appid());
    EXPECT_EQ(5821, h.version());
    EXPECT_EQ(4, h.nettype());
    EXPECT_EQ(0, h.encrypt());
    EXPECT_EQ(1, h.keytype());
    EXPECT_EQ(kLoginKey, h.encryptkey());
    EXPECT_EQ(9, h.major_version());
    EXPECT_EQ(3, h.minor_version());
    // Checked apart from the parse, since a body without this part would still parse.
    EXPECT_TRUE(c.body.has_reqmsg_body());

    EXPECT_EQ("uin=10001;vt=1;vi=" + std::string(kLoginKey), posts[i].Header("Cookie"));
  }
  EXPECT_TRUE(commands[0].body.reqmsg_body().has_getcollectoruserinforeq_body());
  EXPECT_TRUE(commands[1].body.reqmsg_body().has_getcustomgroupmsgreq_body());

  // The counter is the object's own: another logic object starts at 1 again.
  CTestLogic& other = NewLogic();
  CKWComPtr<IKWBuffer> third;
  ASSERT_EQ(S_OK, other.BuildGetUserInfoRequest(&third));
  ASSERT_TRUE(other.SendCommand(third, nullptr, nullptr));
  ASSERT_TRUE(PumpUntilCompleted(other, 1));
  ASSERT_EQ(3u, protocol_.Commands().size());
  // Index 2 is the third command the server saw, yet its number is 1.
  EXPECT_EQ(1u, protocol_.Commands()[2].head.seq());
}

TEST_F(LogicBaseRequestsTest, PictureUploadPostsTheRawBytesWithPidAndAppIdInTheCookie) {
  CTestLogic& logic = NewLogic();
  // The length 14 is given because the data contains a zero byte after the first eight. A plain
  // literal would stop there, and the test would no longer show that uploads are binary-clean.
  const std::string picture("\x89PNG\r\n\x1a\n\0\x01rest", 14);
  CKWComPtr<IKWData> custom;
  Util::Data::CreateKWData(&custom);
  custom->SetString("PicId", u"pic-42");
  TracedContext traced(7);
  ASSERT_TRUE(logic.SendPictureUpload(u"pic-42", BufferOf(picture), traced.context, custom));
  // Read before any pumping: the context counts as pending from the moment the send succeeds.
  EXPECT_EQ(1u, logic.PendingRequestCount());
  ASSERT_TRUE(PumpUntilCompleted(logic, 1));

  const std::vector<KWServerRequest> uploads = server_.RequestsTo(KWLoopbackServer::kUploadPath);
  ASSERT_EQ(1u, uploads.size());
  EXPECT_EQ("POST", uploads[0].method);
  EXPECT_EQ(picture, uploads[0].body);
  EXPECT_EQ("uin=10001;vt=1;vi=" + std::string(kLoginKey) + ";pid=pic-42;appid=30243",
            uploads[0].Header("Cookie"));
  std::string kept;
  // The server files the picture under the pid, so finding it as "pic-42" shows that the id in the
  // cookie was understood and not merely present.
  ASSERT_TRUE(server_.GetPicture("pic-42", &kept));
  EXPECT_EQ(picture, kept);

  // The completion reaches the picture-upload handler with the sender's own data.
  const std::vector<HandlerCall> replies = logic.Named("OnPicUploadReply");
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(custom.get(), replies[0].customData.get());
  // The upload must not also pass through the command endpoint, where it would be read as a
  // packet.
  EXPECT_TRUE(protocol_.Commands().empty());
  EXPECT_TRUE(traced.Freed());
  EXPECT_EQ(0u, logic.RunningRequestCount());
}

TEST_F(LogicBaseRequestsTest, DownloadIsAPlainGetWithTheClientsOwnCookies) {
  CTestLogic& logic = NewLogic();
  server_.PutPicture("p1", "picture bytes");
  // Puts a cookie into the client's own jar for the loopback host. Its arrival below shows that a
  // download uses this jar and not the cookie line built for commands and uploads.
  ASSERT_TRUE(CKWHttpDownload::SetClientCookie("127.0.0.1", "skey", "jar-value"));
  CKWComPtr<IKWData> custom;
  Util::Data::CreateKWData(&custom);
  custom->SetString("strCid", u"c1");
  ASSERT_TRUE(logic.SendDownload(CKWStringW::FromUtf8(server_.PictureUrl("p1")), nullptr, custom));
  ASSERT_TRUE(PumpUntilCompleted(logic, 1));

  const std::vector<KWServerRequest> requests = server_.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("GET", requests[0].method);
  EXPECT_EQ("jar-value", requests[0].Cookie("skey"));
  // An absent login cookie reads as an empty string. Download addresses are handed in by the
  // caller, so the key must not travel with them.
  EXPECT_EQ("", requests[0].Cookie("vi"));
  const std::vector<HandlerCall> replies = logic.Named("OnPicDownloadReply");
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(custom.get(), replies[0].customData.get());
  IKWData* requestData = replies[0].requestData;
  ASSERT_TRUE(requestData);
  EXPECT_EQ(kHttpTypePicDownload, requestData->GetDWord(RequestKey::dwHttpType));
  // A download has no packet to keep, so the field is absent and code on the completion side
  // cannot count on it.
  EXPECT_FALSE(requestData->HasField(RequestKey::bufPack));
}

// Each sender, with its endpoint missing from the string table, so that the transfer cannot start.
struct FailedSendCase {
  const char* name;
  // True for the senders whose failure must raise one UploadFinish event. A failed download is not
  // part of an upload and must raise none.
  bool endsUpload;
  const char* log;
  // The context is passed by reference because ownership depends on the result: a successful send
  // empties it, and a failed one has to leave it with the caller.
  std::function<BOOL(LogicBaseTest*, CTestLogic&, RequestContext&, IKWData*)> send;
};

// The URLs are blanked inside the senders, at the time of the call, so one case does not disturb
// another. The packetless command and the download fail by their arguments instead and need no
// change to the string table.
std::vector<FailedSendCase> FailedSendCases() {
  return {
      {"command", true, "发送请求失败！",
       [](LogicBaseTest*, CTestLogic& logic, RequestContext& context, IKWData* custom) {
         KWStringTable::Set(u"URL_Trovary_CMD", u"");
         CKWComPtr<IKWBuffer> packet;
         logic.BuildGetUserInfoRequest(&packet);
         return logic.SendCommand(packet, context, custom);
       }},
      {"command without packet", true, "发送请求失败！",
       [](LogicBaseTest*, CTestLogic& logic, RequestContext& context, IKWData* custom) {
         return logic.SendCommand(nullptr, context, custom);
       }},
      {"picture upload", true, "发送本地图片数据!",
       [](LogicBaseTest*, CTestLogic& logic, RequestContext& context, IKWData* custom) {
         KWStringTable::Set(u"URL_Trovary_Upload", u"");
         return logic.SendPictureUpload(u"p", BufferOf("bytes"), context, custom);
       }},
      {"download", false, "发送下载数据请求失败！",
       [](LogicBaseTest*, CTestLogic& logic, RequestContext& context, IKWData* custom) {
         return logic.SendDownload(u"not a url", context, custom);
       }},
  };
}

TEST_F(LogicBaseRequestsTest, FailedSendEndsTheUploadAndLeavesNoTransferOrContextBehind) {
  for (const FailedSendCase& c : FailedSendCases()) {
    SCOPED_TRACE(c.name);
    // Restores the endpoints that the case before may have blanked. It has to come before the
    // sender runs, since the sender does the blanking.
    server_.ApplyToStringTable();
    // Created before the send, because the event is raised during the failing call and there is no
    // later completion to wait for.
    KWRecordingListeners listeners;
    client().ClearLog();
    TracedContext traced(31);
    CKWComPtr<IKWData> custom;
    Util::Data::CreateKWData(&custom);
    custom->SetTime64(RequestKey::uBaseLocalTime, 1234);
    {
      // A local object instead of one from NewLogic, so that its destructor runs at the closing
      // brace. The checks after the brace then show that teardown leaves a context from a failed
      // send alone.
      CTestLogic logic;
      EXPECT_FALSE(c.send(this, logic, traced.context, custom));
      EXPECT_EQ(0u, logic.RunningRequestCount());
      EXPECT_EQ(0u, logic.PendingRequestCount());
      EXPECT_TRUE(client().HasLogLine(c.log));
      const std::vector<KWRecordedEvent> finished = listeners.Named("UploadFinish");
      ASSERT_EQ(c.endsUpload ? 1u : 0u, finished.size());
      if (c.endsUpload) {
        // The event carries the local id from the context, the 31 given to TracedContext above.
        EXPECT_EQ(31, finished[0].Number(0));
      }
      // Still the caller's: it outlives the logic base and goes with the caller's scope.
      EXPECT_FALSE(traced.Freed());
      EXPECT_EQ(31u, traced.context->dwLocalId);
    }
    EXPECT_FALSE(traced.Freed());
    traced.context.reset();
    // One free, and it comes from the caller's reset. A second would mean that the logic base had
    // kept the pointer after the failed send.
    EXPECT_EQ(1, traced.Frees());
    EXPECT_TRUE(server_.Requests().empty());
  }
}

TEST_F(LogicBaseRequestsTest, ContextOfAFailedSendStaysTheCallersAndARetriedOneGoesWithItsReply) {
  CTestLogic& logic = NewLogic();

  // Freed by the caller at once: the logic base neither took nor frees it.
  TracedContext freedByCaller;
  EXPECT_FALSE(logic.SendCommand(nullptr, freedByCaller.context, nullptr));
  ASSERT_TRUE(freedByCaller.context);
  // Taken while the context is still alive, to ask the logic base about a pointer it does not
  // hold. The answer must be false without freeing anything, or the reset that follows would free
  // it a second time.
  PendingRequest* unknown = freedByCaller.context.get();
  EXPECT_FALSE(logic.FreeContext(unknown));
  freedByCaller.context.reset();
  EXPECT_EQ(1, freedByCaller.Frees());

  // Left alone by the caller: a completion does not touch it.
  TracedContext left;
  EXPECT_FALSE(logic.SendCommand(nullptr, left.context, nullptr));

  // Sent again after a failed send: the request holds it until its reply.
  TracedContext retried;
  EXPECT_FALSE(logic.SendCommand(nullptr, retried.context, nullptr));
  ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::GetCollectionContent), retried.context, nullptr));
  // The successful send has taken ownership and emptied the caller's pointer. It is this
  // emptiness, and not the return value alone, that keeps the caller from freeing a context in
  // use.
  EXPECT_FALSE(retried.context);
  EXPECT_FALSE(left.Freed());
  EXPECT_FALSE(retried.Freed());

  ASSERT_TRUE(PumpUntilCompleted(logic, 1));
  EXPECT_FALSE(left.Freed());
  EXPECT_EQ(1, retried.Frees());
  ASSERT_EQ(1u, logic.Named("OnContentReply").size());
  // The context has to outlive another request's completion on the same object, so it is released
  // only now.
  left.context.reset();
  EXPECT_EQ(1, left.Frees());
  EXPECT_EQ(1, freedByCaller.Frees());
}

TEST_F(LogicBaseRequestsTest, TeardownCancelsRunningRequestsAndFreesTheirContextsOnce) {
  // Holds the command's answer so that the request is certain to be running when the logic object
  // is destroyed.
  server_.QueueReply("POST", KWLoopbackServer::kCmdPath, KWServerReply::Held(KWServerReply::Status(200)));
  TracedContext shared;
  TracedContext unsent;
  {
    CTestLogic logic;
    PendingRequest* held = shared.Held(logic);
    ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::DelCollection), held, nullptr));
    // Uses the same raw pointer as the command. Teardown thus meets one context under two running
    // requests and must not free it once for each.
    ASSERT_TRUE(logic.SendPictureUpload(u"p", BufferOf("x"), held, nullptr));
    EXPECT_FALSE(logic.SendCommand(nullptr, unsent.context, nullptr));
    ASSERT_TRUE(server_.WaitForHeld(1));
    EXPECT_EQ(2u, logic.RunningRequestCount());
  }
  // Checked right after the closing brace: the contexts go during destruction, not when the server
  // answers later.
  EXPECT_EQ(1, shared.Frees());
  // The unsent one is still the test's.
  EXPECT_FALSE(unsent.Freed());
  unsent.context.reset();
  EXPECT_EQ(1, unsent.Frees());
  // Lets the late answer out after the logic object is gone and then runs the loops, so that a
  // completion still aimed at the destroyed object would show itself.
  server_.ReleaseHeld();
  client().RunLoopsUntilIdle();
}

// Walks through the paths that write to the log: a failing return code, an undecodable packet, a
// picture upload, a refused connection and a send that cannot start.
TEST_F(LogicBaseRequestsTest, LoginKeyNeverReachesTheLog) {
  CTestLogic& logic = NewLogic();
  // The two replies are set for their commands, so it does not matter in which order the three
  // parallel requests reach the server.
  protocol_.SetReply(TrovaryCmd::GetCollectorUserInfo, KWCommandReply::Retcode(5));
  protocol_.SetReply(TrovaryCmd::GetCustomGroup, KWCommandReply::Truncated(20));
  ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::GetCollectorUserInfo), nullptr, nullptr));
  ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::GetCustomGroup), nullptr, nullptr));
  ASSERT_TRUE(logic.SendPictureUpload(u"pid-1", BufferOf("abc"), nullptr, nullptr));
  ASSERT_TRUE(PumpUntilCompleted(logic, 3));
  KWRefusingPort refusing;
  KWStringTable::Set(u"URL_Trovary_CMD", CKWStringW::FromUtf8(refusing.Url("/cmd")).c_str());
  ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::GetCollectionList), nullptr, nullptr));
  // The total includes the three completions above, so this waits for the refused request only.
  ASSERT_TRUE(PumpUntilCompleted(logic, 4));
  KWStringTable::Set(u"URL_Trovary_CMD", u"");
  EXPECT_FALSE(logic.SendCommand(Packet(logic, TrovaryCmd::GetCollectionList), nullptr, nullptr));

  const std::vector<KWLogLine> lines = client().LogLines();
  // Without any lines the loop below would pass without having checked anything.
  ASSERT_FALSE(lines.empty());
  for (const KWLogLine& line : lines) {
    EXPECT_EQ(std::string::npos, line.text.find(kLoginKey)) << line.text;
    // Looks for the cookie field as well as the key, so a logged cookie line is caught even if the
    // key in it were shortened or altered.
    EXPECT_EQ(std::string::npos, line.text.find("vi=")) << line.text;
  }
}

}  // namespace
