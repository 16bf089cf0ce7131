// The collection server's protocol on the loopback server: every POST to its command path is
// unframed and decoded with the generated classes of proto/ (so the client's reflection mapping
// is checked from the other side), recorded, and answered per command with what the test
// scripted: a reply packet with a retcode, capacity values and a reply body, or a broken one (a
// cut packet, garbage bytes, an HTTP error, a dropped connection).
//
// A command that nothing was scripted for gets a reply head with its cmd and seq (and the group's
// code for a group request), retcode 0, and an empty reply body. Scripts run on the server's threads.
//
// The generated classes are libkwclient's copy: link trovary_proto_headers, never trovary_proto.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "proto/nimbra.pb.h"
#include "testing/server/KWLoopbackServer.h"

struct KWFrameFields {
  uint32_t magic = 0;
  uint16_t version = 0;
  uint32_t totalLength = 0;
  uint32_t bodyLength = 0;
  uint16_t reserved = 0;
};

// One command POST as the server read it.
struct KWDecodedCommand {
  KWServerRequest http;
  // The frame header was there and its lengths fit the packet.
  bool framed = false;
  KWFrameFields frame;
  std::string headBytes;
  std::string bodyBytes;
  bool headParsed = false;
  bool bodyParsed = false;
  nimbra::MsgHead head;
  nimbra::MsgBody body;

  uint32_t Cmd() const { return head.cmd(); }
};

struct KWCommandReply {
  enum class Form {
    kPacket,     // the framed reply, whole
    kTruncated,  // the first `keepBytes` of the framed reply, as a complete HTTP reply
    kCut,        // the framed reply's Content-Length, `keepBytes` of it, then the connection closes
    kRaw,        // `raw` as the reply body
    kDrop,       // the connection closes right after the reply's head
  };

  Form form = Form::kPacket;
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  int32_t retcode = 0;
  std::optional<uint64_t> usedSpace;
  std::optional<uint64_t> totalSpace;
  // The reply body's "RspMsg_body".
  nimbra::RspMsg_body body;
  size_t keepBytes = 0;
  std::string raw;
  // A whole reply (kPacket, kTruncated, kRaw) waits for the server's ReleaseHeld.
  bool held = false;

  static KWCommandReply Ok();
  static KWCommandReply Retcode(int32_t retcode);
  static KWCommandReply Truncated(size_t keepBytes);
  static KWCommandReply Cut(size_t keepBytes);
  static KWCommandReply Raw(std::string bytes, int status = 200);
  // A status without a body.
  static KWCommandReply HttpStatus(int status);
  static KWCommandReply Drop();
  KWCommandReply& WithSpace(std::optional<uint64_t> used, std::optional<uint64_t> total);
  KWCommandReply& WithHeader(std::string name, std::string value);
  KWCommandReply& Held();
};

class KWCollectionProtocol {
 public:
  using Script = std::function<KWCommandReply(const KWDecodedCommand&)>;

  // Installs itself as the server's command handler.
  explicit KWCollectionProtocol(KWLoopbackServer& server);
  // Takes the command handler off the server again.
  ~KWCollectionProtocol();
  KWCollectionProtocol(const KWCollectionProtocol&) = delete;
  KWCollectionProtocol& operator=(const KWCollectionProtocol&) = delete;

  // The reply to every request of `cmd` from now on.
  void SetReply(uint32_t cmd, KWCommandReply reply);
  void SetScript(uint32_t cmd, Script script);
  // The reply to the next request of `cmd`, ahead of SetReply and SetScript; used once.
  void QueueReply(uint32_t cmd, KWCommandReply reply);
  // The next reply to `laterCmd` is held until the next reply to `firstCmd` has been written, so
  // the client reads them in that order even when it sent both requests at once.
  void OrderReplies(uint32_t firstCmd, uint32_t laterCmd);
  // The reply to a request that is not a decodable packet (default: HTTP 400).
  void SetUndecodableReply(KWCommandReply reply);

  std::vector<KWDecodedCommand> Commands() const;
  // Forgets the commands decoded so far (a long run keeps only what it counts).
  void ClearCommands();

  // Unframes and decodes a packet; false when the frame is not there or does not fit.
  static bool Decode(const std::string& packet, KWDecodedCommand* out);
  // The 16-byte header and the two messages.
  static std::string Frame(const std::string& head, const std::string& body);
  // The framed reply that `reply` describes for `request` (whole, before any cutting).
  static std::string ReplyPacket(const KWDecodedCommand& request, const KWCommandReply& reply);

 private:
  struct State;
  static KWServerReply Answer(State& state, const KWServerRequest& http);
  // The marks of the orders that the reply to `cmd` takes part in (callers hold the state's lock).
  static void TakeOrders(State& state, uint32_t cmd, std::string* markWhenSent, std::string* waitForMark);

  KWLoopbackServer& server_;
  std::shared_ptr<State> state_;
};
