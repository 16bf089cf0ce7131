// The collection server's packets: the 16-byte frame around a head and a body message, the
// request head, and the envelope that wraps a request body and unwraps a reply body. The group
// collections frame and unwrap with the same functions and build their own heads.
//
// Frame layout, every field big-endian:
//   0  u32 magic 0x20130329
//   4  u16 version 1
//   6  u32 total length (16 + head + body)
//   10 u32 body length
//   14 u16 reserved 0
// then the head message, then the body message.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "client/basalt/KWData.h"

struct ServerPackHeader {
  static constexpr uint32_t kMagic = 0x20130329;
  static constexpr uint16_t kVersion = 1;
  static constexpr size_t kSize = 16;
  // Every packet is smaller than this, in both directions.
  static constexpr size_t kPacketLimit = 0xA00000;

  uint32_t magic = kMagic;
  uint16_t version = kVersion;
  uint32_t totalLength = 0;
  uint32_t bodyLength = 0;
  uint16_t reserved = 0;

  // `out` and `in` hold at least kSize bytes.
  void WriteTo(BYTE* out) const;
  static ServerPackHeader ReadFrom(const BYTE* in);
};

// Status codes of the frame functions.
enum : int32_t {
  kServerPack_Ok = 0,
  // A missing input, or an out buffer that is already set.
  kServerPack_BadArgs = -2,
  // A size outside the frame's limits, or length fields that do not fit the packet.
  kServerPack_BadLength = -3,
};

// Frames head and body into a new buffer in `out` (which must be empty).
int32_t PackServerPacket(IKWBuffer** out, IKWBuffer* head, IKWBuffer* body);
// Splits a packet into new head and body buffers (both out pointers must be empty). Accepts
// 16 to 0x9FFFFF bytes whose total-length field is the packet's size and whose body length fits
// behind the header; magic, version and reserved are not looked at.
int32_t UnpackServerPacket(IKWBuffer* packet, IKWBuffer** outHead, IKWBuffer** outBody);

// Names of the envelope's messages and keys.
namespace ServerMsg {
inline constexpr char kHeadType[] = "nimbra.MsgHead";
inline constexpr char kBodyType[] = "nimbra.MsgBody";
inline constexpr char kReqBody[] = "ReqMsg_body";
inline constexpr char kRspBody[] = "RspMsg_body";
// The web-login key that requests carry as "encryptkey".
inline constexpr char kLoginKeyName[] = "bufGatepass2SKey";
}  // namespace ServerMsg

// The signed-in user's web-login key ("bufGatepass2SKey") as text; empty when there is none.
// A secret: it goes into request heads and cookies, never into a log line.
CKWStringW GetLoginSKey();

// The head of a request from a personal logic object: takes the next value of `requestSeq`
// (the object's counter, so the first request carries 1) and packs the head as
// "nimbra.MsgHead" into `out`. S_FALSE and nothing taken when `out` is already set; E_FAIL
// (out left empty) when there is no serialiser or it cannot pack the head. `extras` (may be
// null) holds the fields a collection adds to the common ones (the group's code).
HRESULT BuildMsgHead(std::atomic<DWORD>& requestSeq, DWORD cmd, IKWBuffer** out, int32_t appid,
                     IKWData* extras = nullptr);

// Packs {"ReqMsg_body": body} as "nimbra.MsgBody"; `body` holds the command's named request
// sub-tree.
HRESULT WrapReqBody(IKWData* body, IKWBuffer** out);

// Head, body and frame of one request, into `outPacket`. The frame's status; a head or body
// that could not be packed gives kServerPack_BadArgs and no packet.
int32_t PackRequestPacket(std::atomic<DWORD>& requestSeq, DWORD cmd, IKWData* body, IKWBuffer** outPacket,
                          int32_t appid, IKWData* headExtras = nullptr);

// Parses a reply body as "nimbra.MsgBody" and hands out its "RspMsg_body" tree (counted).
// E_FAIL and `out` empty when the buffer does not parse or has no such tree.
HRESULT UnwrapRspBody(IKWBuffer* body, IKWData** out);

// As UnwrapRspBody for a reply that carries a long list: `top` gets the body tree named
// `bodyName` in "RspMsg_body" (its array `listKey` empty) and the list's length, then, when it
// returns true, `each` gets the records one at a time, each freed once applied. E_FAIL, and
// neither called, when the buffer does not parse or lacks the body or its list.
HRESULT EachRspRecord(IKWBuffer* body, const char* bodyName, const char* listKey,
                      const std::function<bool(IKWData* page, size_t count)>& top,
                      const std::function<void(size_t index, IKWData* record)>& each);

// What the module reads from a reply head.
struct ServerRspHead {
  // A space value the reply did not carry.
  static constexpr uint64_t kNoSpace = ~0ull;

  DWORD cmd = 0;
  int32_t retcode = 0;
  uint64_t usedSpace = kNoSpace;
  uint64_t totalSpace = kNoSpace;

  // The capacity is worth keeping only when the reply gave both values.
  bool HasCapacity() const { return usedSpace != kNoSpace && totalSpace != kNoSpace; }
};

// Parses a reply head as "nimbra.MsgHead". E_FAIL (out untouched) when it does not parse. With
// `tree`, also hands out the parsed head (counted) for the logic classes that read more of it.
HRESULT ParseRspHead(IKWBuffer* head, ServerRspHead* out, IKWData** tree = nullptr);
