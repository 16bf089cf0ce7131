/*
 * Turns request trees into framed packets and reply packets back into trees. PackRequestPacket
 * runs the whole outward path: BuildMsgHead and WrapReqBody serialise the two messages through the
 * schema service, and PackServerPacket joins them behind the header. A reply goes through
 * UnpackServerPacket first; its head then goes to ParseRspHead and its body to UnwrapRspBody or,
 * for long lists, EachRspRecord. The only state kept between calls is the sequence counter, which
 * the caller owns and passes in.
 */
#include "core/protocol/ServerPack.h"

#include <cstring>

#include "client/granite/KWContact.h"
#include "client/granite/KWVersion.h"
#include "client/services/IKWLoginKeyService.h"
#include "client/services/IKWMsgSchemaService.h"
#include "core/base/KWCoreServices.h"

namespace {

// Shifting puts the high byte first whatever the host's byte order: 0x0102 is stored as 01 02.
void PutU16(BYTE* p, uint16_t v) {
  p[0] = static_cast<BYTE>(v >> 8);
  p[1] = static_cast<BYTE>(v);
}

void PutU32(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v >> 24);
  p[1] = static_cast<BYTE>(v >> 16);
  p[2] = static_cast<BYTE>(v >> 8);
  p[3] = static_cast<BYTE>(v);
}

uint16_t GetU16(const BYTE* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Each byte is widened to unsigned before the shift; as a promoted signed int, a first byte of
// 0x80 or more would not fit after moving up 24 bits.
uint32_t GetU32(const BYTE* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The request head's fixed values.
constexpr DWORD kHeadTypeRequest = 1;
constexpr int32_t kHeadNetType = 4;
constexpr int32_t kHeadEncrypt = 0;
constexpr int32_t kHeadKeyType = 1;

// `out` is written only on success, and the caller then owns the reference. PackRequestPacket
// relies on this: its buffer stays null after a failure.
HRESULT PackMessage(const char* typeName, IKWData* tree, IKWBuffer** out) {
  CKWComPtr<IKWMsgSchemaService> schema;
  if (!GetMsgSchemaService(&schema) || !schema) return E_FAIL;
  CKWComPtr<IKWBuffer> packed;
  if (FAILED(schema->Pack(typeName, tree, &packed)) || !packed) return E_FAIL;
  *out = packed.Detach();
  return S_OK;
}

HRESULT ParseMessage(const char* typeName, IKWBuffer* buffer, IKWData** out) {
  CKWComPtr<IKWMsgSchemaService> schema;
  if (!GetMsgSchemaService(&schema) || !schema) return E_FAIL;
  CKWComPtr<IKWData> tree;
  if (FAILED(schema->Parse(typeName, buffer->GetData(), buffer->GetSize(), &tree)) || !tree) return E_FAIL;
  *out = tree.Detach();
  return S_OK;
}

}  // namespace

// The key buffer holds ANSI text, which is UTF-8 on this platform; like any C-string
// conversion it ends at a NUL.
CKWStringW GetLoginSKey() {
  // The key is asked for on each call and not kept here, so a changed key shows up in the next
  // request head.
  CKWComPtr<IKWLoginKeyService> keys;
  if (!GetLoginKeyService(&keys) || !keys) return CKWStringW();
  CKWComPtr<IKWBuffer> key;
  if (FAILED(keys->GetKey(ServerMsg::kLoginKeyName, &key)) || !key || !key->GetData()) return CKWStringW();
  const char* text = reinterpret_cast<const char*>(key->GetData());
  // The search is bounded by the buffer's size, so a key without a NUL is taken whole and nothing
  // behind it is read. The four bytes "ab", NUL, "c" give a length of 2.
  const void* nul = memchr(text, 0, key->GetSize());
  const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : key->GetSize();
  return CKWStringW::FromUtf8(std::string_view(text, length));
}

// Fields are written one by one at fixed offsets, because the struct in memory may hold padding
// and the host's byte order. The widths 4 + 2 + 4 + 4 + 2 add up to kSize.
void ServerPackHeader::WriteTo(BYTE* out) const {
  PutU32(out, magic);
  PutU16(out + 4, version);
  PutU32(out + 6, totalLength);
  PutU32(out + 10, bodyLength);
  PutU16(out + 14, reserved);
}

// Only decodes; UnpackServerPacket compares the two length fields with the real size.
ServerPackHeader ServerPackHeader::ReadFrom(const BYTE* in) {
  ServerPackHeader h;
  h.magic = GetU32(in);
  h.version = GetU16(in + 4);
  h.totalLength = GetU32(in + 6);
  h.bodyLength = GetU32(in + 10);
  h.reserved = GetU16(in + 14);
  return h;
}

int32_t PackServerPacket(IKWBuffer** out, IKWBuffer* head, IKWBuffer* body) {
  if (!out || *out || !head || !body) return kServerPack_BadArgs;
  const size_t headSize = head->GetSize();
  const size_t bodySize = body->GetSize();
  // Compared piecewise so that no sum can wrap.
  const size_t room = ServerPackHeader::kPacketLimit - ServerPackHeader::kSize;
  // The first test must come first, or room - headSize could wrap. Room is 10485744 bytes: with a
  // 10-byte head the body may have at most 10485733, which makes a packet of 10485759, one below
  // the limit.
  if (headSize >= room || bodySize >= room - headSize) return kServerPack_BadLength;

  ServerPackHeader header;
  header.totalLength = static_cast<uint32_t>(ServerPackHeader::kSize + headSize + bodySize);
  header.bodyLength = static_cast<uint32_t>(bodySize);

  CKWComPtr<IKWBuffer> packet;
  // A failed allocation is reported with the same code as a missing input.
  if (FAILED(Util::Data::CreateKWBuffer(&packet)) || FAILED(packet->Resize(header.totalLength)))
    return kServerPack_BadArgs;
  BYTE* p = packet->GetWritableData();
  header.WriteTo(p);
  // An empty part is skipped because its data pointer may be null, which memcpy does not allow
  // even for zero bytes.
  if (headSize) memcpy(p + ServerPackHeader::kSize, head->GetData(), headSize);
  if (bodySize) memcpy(p + ServerPackHeader::kSize + headSize, body->GetData(), bodySize);
  *out = packet.Detach();
  return kServerPack_Ok;
}

int32_t UnpackServerPacket(IKWBuffer* packet, IKWBuffer** outHead, IKWBuffer** outBody) {
  if (!packet || !outHead || *outHead || !outBody || *outBody) return kServerPack_BadArgs;
  const size_t size = packet->GetSize();
  // The lower bound must hold before ReadFrom, which reads 16 bytes.
  if (size < ServerPackHeader::kSize || size >= ServerPackHeader::kPacketLimit) return kServerPack_BadLength;
  const BYTE* p = packet->GetData();
  const ServerPackHeader header = ServerPackHeader::ReadFrom(p);
  // The match must be exact, so both a cut-off packet and one with trailing bytes are refused.
  if (header.totalLength != size) return kServerPack_BadLength;
  // A body length past the room behind the header would leave a negative head length.
  if (header.bodyLength > size - ServerPackHeader::kSize) return kServerPack_BadLength;

  // The head has no length field and takes what is left: a 100-byte packet with a 60-byte body has
  // a 24-byte head, and the body starts at offset 40. Either part may be empty.
  const size_t headSize = size - ServerPackHeader::kSize - header.bodyLength;
  CKWComPtr<IKWBuffer> head;
  CKWComPtr<IKWBuffer> body;
  if (FAILED(Util::Data::CreateKWBuffer(p + ServerPackHeader::kSize, headSize, &head)) ||
      FAILED(Util::Data::CreateKWBuffer(p + ServerPackHeader::kSize + headSize, header.bodyLength, &body)))
    return kServerPack_BadArgs;
  *outHead = head.Detach();
  *outBody = body.Detach();
  return kServerPack_Ok;
}

HRESULT BuildMsgHead(std::atomic<DWORD>& requestSeq, DWORD cmd, IKWBuffer** out, int32_t appid,
                     IKWData* extras) {
  if (!out) return E_POINTER;
  if (*out) return S_FALSE;
  CKWComPtr<IKWData> head;
  // Extras are cloned so that the caller's tree stays unchanged. The common fields are set
  // afterwards and win over extras of the same name.
  if (extras ? FAILED(extras->Clone(&head)) || !head : FAILED(Util::Data::CreateKWData(&head))) return E_OUTOFMEMORY;
  head->SetUin64("uin", Util::Contact::GetSelfUin());
  // fetch_add returns the old value, hence the + 1. Being atomic, it gives simultaneous callers
  // different numbers; a number is used up even when packing the head then fails.
  head->SetDWord("seq", requestSeq.fetch_add(1) + 1);
  head->SetDWord("type", kHeadTypeRequest);
  head->SetDWord("cmd", cmd);
  head->SetInt("appid", appid);
  head->SetInt("version", static_cast<int32_t>(Version::GetBuildVer()));
  head->SetInt("nettype", kHeadNetType);
  head->SetInt("encrypt", kHeadEncrypt);
  head->SetInt("keytype", kHeadKeyType);
  // Without a login key this is an empty string, and the head is still built.
  head->SetString("encryptkey", GetLoginSKey());
  head->SetInt("major_version", Version::GetMajorVer());
  head->SetInt("minor_version", Version::GetMinorVer());
  return PackMessage(ServerMsg::kHeadType, head, out);
}

HRESULT WrapReqBody(IKWData* body, IKWBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!body) return E_FAIL;
  CKWComPtr<IKWData> envelope;
  if (FAILED(Util::Data::CreateKWData(&envelope)) || FAILED(envelope->SetData(ServerMsg::kReqBody, body)))
    return E_FAIL;
  return PackMessage(ServerMsg::kBodyType, envelope, out);
}

int32_t PackRequestPacket(std::atomic<DWORD>& requestSeq, DWORD cmd, IKWData* body, IKWBuffer** outPacket,
                          int32_t appid, IKWData* headExtras) {
  CKWComPtr<IKWBuffer> head;
  // The results of both steps are not looked at: a failed one leaves its buffer null, which
  // PackServerPacket answers with kServerPack_BadArgs.
  BuildMsgHead(requestSeq, cmd, &head, appid, headExtras);
  CKWComPtr<IKWBuffer> wrapped;
  WrapReqBody(body, &wrapped);
  return PackServerPacket(outPacket, head, wrapped);
}

HRESULT UnwrapRspBody(IKWBuffer* body, IKWData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!body) return E_FAIL;
  CKWComPtr<IKWData> envelope;
  if (FAILED(ParseMessage(ServerMsg::kBodyType, body, &envelope))) return E_FAIL;
  return SUCCEEDED(envelope->GetData(ServerMsg::kRspBody, out)) && *out ? S_OK : E_FAIL;
}

HRESULT EachRspRecord(IKWBuffer* body, const char* bodyName, const char* listKey,
                      const std::function<bool(IKWData* page, size_t count)>& top,
                      const std::function<void(size_t index, IKWData* record)>& each) {
  if (!body || !bodyName || !listKey) return E_FAIL;
  CKWComPtr<IKWMsgSchemaService> schema;
  if (!GetMsgSchemaService(&schema) || !schema) return E_FAIL;
  const std::string path = std::string(ServerMsg::kRspBody) + "." + bodyName + "." + listKey;
  // Tells a missing list apart from a `top` that declined the records: the first gives E_FAIL, the
  // second whatever ParseEach returns. It is set before `top` runs for that reason.
  bool found = false;
  const HRESULT hr = schema->ParseEach(
      ServerMsg::kBodyType, body->GetData(), body->GetSize(), path.c_str(),
      [&](IKWData* envelope, size_t count) {
        CKWComPtr<IKWData> rsp;
        CKWComPtr<IKWData> page;
        CKWComPtr<IKWArray> records;
        if (!envelope || FAILED(envelope->GetData(ServerMsg::kRspBody, &rsp)) || !rsp ||
            FAILED(rsp->GetData(bodyName, &page)) || !page || FAILED(page->GetArray(listKey, &records)) || !records)
          return false;
        found = true;
        return top(page, count);
      },
      each);
  return found ? hr : E_FAIL;
}

HRESULT ParseRspHead(IKWBuffer* head, ServerRspHead* out, IKWData** tree) {
  if (!out) return E_POINTER;
  if (!head) return E_FAIL;
  CKWComPtr<IKWData> parsed;
  if (FAILED(ParseMessage(ServerMsg::kHeadType, head, &parsed))) return E_FAIL;
  out->cmd = parsed->GetDWord("cmd", 0);
  // A reply without a retcode reads as 0, the same as one that carries 0.
  out->retcode = parsed->GetInt("retcode", 0);
  // The default marks a missing value, so HasCapacity is false when either one is absent, while a
  // real 0 still counts.
  out->usedSpace = parsed->GetTime64("used_space", ServerRspHead::kNoSpace);
  out->totalSpace = parsed->GetTime64("total_space", ServerRspHead::kNoSpace);
  // Handed over last, since Detach empties `parsed` and the reads above need it.
  if (tree) *tree = parsed.Detach();
  return S_OK;
}
