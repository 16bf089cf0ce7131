/*
 * Answers the command POSTs that the loopback server hands over. Answer decodes the packet,
 * records it and picks a reply under the state's lock, runs a script without that lock, and turns
 * the reply's form into what the server sends. Decode and Frame share one layout: a 16-byte
 * big-endian header, then the head message, then the body message. The mutable data sits in State,
 * which the installed handler owns jointly with the protocol object.
 */
#include "testing/server/KWCollectionProtocol.h"

#include <deque>

namespace {

// Magic 4, version 2, total length 4, body length 4 and reserved 2 bytes make 16. Decode's offsets
// and Frame's order of writes both depend on this sum.
constexpr size_t kFrameSize = 16;
// An exclusive limit of 10 MiB (10485760 bytes): Decode refuses a packet of exactly this size.
constexpr size_t kPacketLimit = 0xA00000;

void PutU16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v));
}

// The shifts 24, 16, 8, 0 put the highest byte first, so 0x01020304 goes out as 01 02 03 04.
void PutU32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
}

// The casts to uint8_t keep a byte of 0x80 or more from being sign-extended where char is signed.
// There is no bounds check, so the caller must have checked the size first.
uint16_t GetU16(const std::string& s, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}

uint32_t GetU32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

}  // namespace

KWCommandReply KWCommandReply::Ok() { return KWCommandReply(); }

KWCommandReply KWCommandReply::Retcode(int32_t retcode) {
  KWCommandReply r;
  r.retcode = retcode;
  return r;
}

KWCommandReply KWCommandReply::Truncated(size_t keepBytes) {
  KWCommandReply r;
  r.form = Form::kTruncated;
  r.keepBytes = keepBytes;
  return r;
}

KWCommandReply KWCommandReply::Cut(size_t keepBytes) {
  KWCommandReply r;
  r.form = Form::kCut;
  r.keepBytes = keepBytes;
  return r;
}

KWCommandReply KWCommandReply::Raw(std::string bytes, int status) {
  KWCommandReply r;
  r.form = Form::kRaw;
  r.raw = std::move(bytes);
  r.status = status;
  return r;
}

KWCommandReply KWCommandReply::HttpStatus(int status) { return Raw(std::string(), status); }

KWCommandReply KWCommandReply::Drop() {
  KWCommandReply r;
  r.form = Form::kDrop;
  return r;
}

// Replaces both values; a nullopt leaves that field out of the reply head.
KWCommandReply& KWCommandReply::WithSpace(std::optional<uint64_t> used, std::optional<uint64_t> total) {
  usedSpace = used;
  totalSpace = total;
  return *this;
}

KWCommandReply& KWCommandReply::WithHeader(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

KWCommandReply& KWCommandReply::Held() {
  held = true;
  return *this;
}

// The mutex guards the other members, since tests script from their own threads while Answer runs
// on the server's.
struct KWCollectionProtocol::State {
  mutable std::mutex mutex;
  std::map<uint32_t, Script> scripts;
  // An emptied queue keeps its map entry, so finding the command is not enough: Answer also checks
  // that the queue has something in it.
  std::map<uint32_t, std::deque<KWCommandReply>> queued;
  KWCommandReply undecodable = KWCommandReply::HttpStatus(400);
  std::vector<KWDecodedCommand> commands;
  // The orders still to apply: each side takes the mark once, at its command's next reply.
  struct Order {
    uint32_t firstCmd;
    uint32_t laterCmd;
    std::string mark;
    bool firstMarked = false;
    bool laterHeld = false;
  };
  std::vector<Order> orders;
  // Only grows, so each order gets its own mark. The server keeps a mark once it is set, and a
  // reused name would let a later reply through at once.
  size_t ordersMade = 0;
};

KWCollectionProtocol::KWCollectionProtocol(KWLoopbackServer& server)
    : server_(server), state_(std::make_shared<State>()) {
  // The handler keeps the state alive, so a request in progress outlives this object safely.
  std::shared_ptr<State> state = state_;
  server_.SetCommandHandler([state](const KWServerRequest& http) { return Answer(*state, http); });
}

KWCollectionProtocol::~KWCollectionProtocol() { server_.SetCommandHandler(nullptr); }

void KWCollectionProtocol::SetReply(uint32_t cmd, KWCommandReply reply) {
  SetScript(cmd, [reply](const KWDecodedCommand&) { return reply; });
}

void KWCollectionProtocol::SetScript(uint32_t cmd, Script script) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->scripts[cmd] = std::move(script);
}

void KWCollectionProtocol::QueueReply(uint32_t cmd, KWCommandReply reply) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->queued[cmd].push_back(std::move(reply));
}

void KWCollectionProtocol::OrderReplies(uint32_t firstCmd, uint32_t laterCmd) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->orders.push_back({firstCmd, laterCmd, "order-" + std::to_string(++state_->ordersMade)});
}

void KWCollectionProtocol::SetUndecodableReply(KWCommandReply reply) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->undecodable = std::move(reply);
}

std::vector<KWDecodedCommand> KWCollectionProtocol::Commands() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->commands;
}

void KWCollectionProtocol::ClearCommands() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->commands.clear();
}

// Fills `out` as far as it gets, so after a false the flags tell which step failed. A 66-byte
// packet with bodyLength 30 has a head of 66 - 16 - 30 = 20 bytes.
bool KWCollectionProtocol::Decode(const std::string& packet, KWDecodedCommand* out) {
  out->framed = false;
  out->headParsed = out->bodyParsed = false;
  if (packet.size() < kFrameSize || packet.size() >= kPacketLimit) return false;
  KWFrameFields& f = out->frame;
  f.magic = GetU32(packet, 0);
  f.version = GetU16(packet, 4);
  f.totalLength = GetU32(packet, 6);
  f.bodyLength = GetU32(packet, 10);
  f.reserved = GetU16(packet, 14);
  // The size check above keeps this subtraction from wrapping, and this check in turn keeps
  // headLength from wrapping below.
  if (f.totalLength != packet.size() || f.bodyLength > packet.size() - kFrameSize) return false;
  out->framed = true;
  const size_t headLength = packet.size() - kFrameSize - f.bodyLength;
  out->headBytes = packet.substr(kFrameSize, headLength);
  out->bodyBytes = packet.substr(kFrameSize + headLength);
  // Both messages are parsed even when the first one fails, so the record shows which of them was
  // broken.
  out->headParsed = out->head.ParseFromString(out->headBytes);
  out->bodyParsed = out->body.ParseFromString(out->bodyBytes);
  return out->headParsed && out->bodyParsed;
}

std::string KWCollectionProtocol::Frame(const std::string& head, const std::string& body) {
  std::string packet;
  PutU32(packet, 0x20130329);
  PutU16(packet, 1);
  PutU32(packet, static_cast<uint32_t>(kFrameSize + head.size() + body.size()));
  PutU32(packet, static_cast<uint32_t>(body.size()));
  PutU16(packet, 0);
  return packet + head + body;
}

// Echoes the request's cmd, seq and uin, so the reply can be matched to its request.
std::string KWCollectionProtocol::ReplyPacket(const KWDecodedCommand& request, const KWCommandReply& reply) {
  nimbra::MsgHead head;
  head.set_cmd(request.head.cmd());
  head.set_seq(request.head.seq());
  head.set_uin(request.head.uin());
  head.set_retcode(reply.retcode);
  // A group's reply names the group it answers.
  if (request.head.has_group_code()) head.set_group_code(request.head.group_code());
  if (reply.usedSpace) head.set_used_space(*reply.usedSpace);
  if (reply.totalSpace) head.set_total_space(*reply.totalSpace);
  nimbra::MsgBody body;
  *body.mutable_rspmsg_body() = reply.body;
  return Frame(head.SerializeAsString(), body.SerializeAsString());
}

// A queued reply wins over a script, and without either the default-constructed reply goes out: a
// whole packet with retcode 0.
KWServerReply KWCollectionProtocol::Answer(State& state, const KWServerRequest& http) {
  KWDecodedCommand decoded;
  decoded.http = http;
  const bool ok = Decode(http.body, &decoded);

  KWCommandReply reply;
  Script script;
  std::string markWhenSent;
  std::string waitForMark;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    // Recorded before anything is decided, so Commands also lists undecodable requests, and a
    // script already finds its own command there.
    state.commands.push_back(decoded);
    if (!ok) {
      reply = state.undecodable;
    } else {
      // Taken before the reply is chosen, so queued, scripted and default replies all follow the
      // orders. An undecodable request takes no part.
      TakeOrders(state, decoded.Cmd(), &markWhenSent, &waitForMark);
      auto queued = state.queued.find(decoded.Cmd());
      if (queued != state.queued.end() && !queued->second.empty()) {
        reply = std::move(queued->second.front());
        queued->second.pop_front();
      } else if (auto it = state.scripts.find(decoded.Cmd()); it != state.scripts.end()) {
        script = it->second;
      }
    }
  }
  // Scripts run outside the lock: they may script the protocol themselves.
  if (script) reply = script(decoded);

  KWServerReply out;
  switch (reply.form) {
    case KWCommandReply::Form::kPacket:
      out = KWServerReply::Bytes(ReplyPacket(decoded, reply), reply.status);
      break;
    case KWCommandReply::Form::kTruncated: {
      std::string packet = ReplyPacket(decoded, reply);
      // The shortened bytes are a complete HTTP body with a matching length. A keepBytes beyond
      // the packet's size sends the whole packet.
      out = KWServerReply::Bytes(packet.substr(0, reply.keepBytes), reply.status);
      break;
    }
    case KWCommandReply::Form::kCut:
      out = KWServerReply::Cut(ReplyPacket(decoded, reply), reply.keepBytes);
      // Cut takes no status, so it is set afterwards.
      out.status = reply.status;
      break;
    case KWCommandReply::Form::kRaw:
      out = KWServerReply::Bytes(reply.raw, reply.status);
      break;
    case KWCommandReply::Form::kDrop:
      out = KWServerReply::Drop();
      break;
  }
  for (auto& h : reply.headers) out.WithHeader(h.first, h.second);
  // Holding replaces the action, so a cut or dropped reply is left alone here; held, it would lose
  // its cut.
  if (reply.held && out.action == KWServerReply::Action::kSend) out = KWServerReply::Held(out);
  if (!markWhenSent.empty()) out.MarkWhenSent(markWhenSent);
  if (!waitForMark.empty()) out.After(waitForMark);
  return out;
}

// With an order of 7 before 9, the reply to 7 carries the mark and the reply to 9 waits for it,
// whichever request arrives first. If both commands are the same, the else gives one reply only
// one side, so it never waits for its own mark.
void KWCollectionProtocol::TakeOrders(State& state, uint32_t cmd, std::string* markWhenSent, std::string* waitForMark) {
  for (State::Order& order : state.orders) {
    if (!order.firstMarked && order.firstCmd == cmd) {
      order.firstMarked = true;
      *markWhenSent = order.mark;
    } else if (!order.laterHeld && order.laterCmd == cmd) {
      order.laterHeld = true;
      *waitForMark = order.mark;
    }
  }
  // An order is dropped once both sides are taken; until then it stays for the missing side.
  std::erase_if(state.orders, [](const State::Order& o) { return o.firstMarked && o.laterHeld; });
}
