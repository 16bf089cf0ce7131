/*
 * Checks the framing of server packets and the messages inside them. A packet is a 16-byte header,
 * then a head, then a body; the request side builds a head tree, wraps the body tree, serialises
 * both and frames them, and the reply side takes the same steps backwards. The plain tests work on
 * raw bytes. The envelope tests register a serialiser and a key service with the core first,
 * because the builders find them there, and each caller supplies its own sequence counter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "client/basalt/KWDataSerializer.h"
#include "client/granite/KWVersion.h"
#include "client/services/IKWLoginKeyService.h"
#include "client/services/IKWMsgSchemaService.h"
#include "core/protocol/ServerPack.h"
#include "testing/client/KWClientFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

CKWComPtr<IKWBuffer> MakeBuffer(const Bytes& bytes) {
  CKWComPtr<IKWBuffer> buf;
  EXPECT_EQ(S_OK, Util::Data::CreateKWBuffer(bytes.data(), bytes.size(), &buf));
  return buf;
}

// The text goes in without a terminator, so "abc" gives 3 bytes.
CKWComPtr<IKWBuffer> MakeBuffer(const std::string& text) {
  return MakeBuffer(Bytes(text.begin(), text.end()));
}

// Copies the content, so the result stays valid after the buffer is released. The buffer must not
// be null.
Bytes BytesOf(IKWBuffer* buf) { return Bytes(buf->GetData(), buf->GetData() + buf->GetSize()); }

// A packet of `size` bytes whose header carries the given fields; the rest counts up.
CKWComPtr<IKWBuffer> MakePacket(size_t size, uint32_t total, uint32_t bodyLength, uint32_t magic = 0x20130329,
                                uint16_t version = 1, uint16_t reserved = 0) {
  // The real size is independent of the two length fields, which lets a test write a header that
  // does not match its packet.
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  // A buffer too short for a header keeps its filler, since WriteTo would write past its end.
  if (size >= ServerPackHeader::kSize) {
    ServerPackHeader h;
    h.magic = magic;
    h.version = version;
    h.totalLength = total;
    h.bodyLength = bodyLength;
    h.reserved = reserved;
    h.WriteTo(bytes.data());
  }
  return MakeBuffer(bytes);
}

TEST(ServerPackTest, HeaderIsBigEndianWithBodyLengthAtOffsetTen) {
  CKWComPtr<IKWBuffer> packet;
  ASSERT_EQ(kServerPack_Ok, PackServerPacket(&packet, MakeBuffer("abc"), MakeBuffer("defgh")));
  // The total is 16 + 3 + 5 = 24, or 0x18, at offset 6, and the body length 5 is at offset 10. The
  // head length is not stored; a reader gets it as 24 - 16 - 5 = 3.
  const Bytes expected = {0x20, 0x13, 0x03, 0x29, 0x00, 0x01, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00,
                          0x00, 0x05, 0x00, 0x00, 'a',  'b',  'c',  'd',  'e',  'f',  'g',  'h'};
  EXPECT_EQ(expected, BytesOf(packet));

  ServerPackHeader h;
  h.magic = 0x01020304;
  h.version = 0x0506;
  h.totalLength = 0x0708090A;
  h.bodyLength = 0x0B0C0D0E;
  h.reserved = 0x0F10;
  BYTE raw[16];
  h.WriteTo(raw);
  // The fields were chosen so that each byte equals its offset plus 1. A swapped field or a wrong
  // byte order shows up at the exact offset.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(i + 1, raw[i]) << i;
  const ServerPackHeader back = ServerPackHeader::ReadFrom(raw);
  EXPECT_EQ(h.magic, back.magic);
  EXPECT_EQ(h.version, back.version);
  EXPECT_EQ(h.totalLength, back.totalLength);
  EXPECT_EQ(h.bodyLength, back.bodyLength);
  EXPECT_EQ(h.reserved, back.reserved);
}

TEST(ServerPackTest, WriterRefusesMissingInputsAndAFilledOutBuffer) {
  CKWComPtr<IKWBuffer> head = MakeBuffer("h");
  CKWComPtr<IKWBuffer> body = MakeBuffer("b");
  EXPECT_EQ(kServerPack_BadArgs, PackServerPacket(nullptr, head, body));
  CKWComPtr<IKWBuffer> out;
  EXPECT_EQ(kServerPack_BadArgs, PackServerPacket(&out, nullptr, body));
  EXPECT_EQ(kServerPack_BadArgs, PackServerPacket(&out, head, nullptr));
  EXPECT_FALSE(out);

  CKWComPtr<IKWBuffer> filled = MakeBuffer("keep");
  // A borrowed pointer without a reference of its own. The writer must neither replace nor release
  // what it points to, so an output has to be null on entry.
  IKWBuffer* raw = filled.get();
  EXPECT_EQ(kServerPack_BadArgs, PackServerPacket(&raw, head, body));
  EXPECT_EQ(filled.get(), raw);
  EXPECT_EQ(Bytes({'k', 'e', 'e', 'p'}), BytesOf(filled));
}

TEST(ServerPackTest, WriterBuildsUpToOneByteBelowTheLimit) {
  // The limit applies to the whole packet. A head of 0x9FFFFF - 16 gives 0x9FFFFF bytes and
  // passes; head 1 and body 0xA00000 - 17 add up with the header to exactly 0xA00000 and are
  // refused.
  struct Case {
    size_t head;
    size_t body;
    int32_t status;
  } cases[] = {
      {0, 0, kServerPack_Ok},
      {0x9FFFFF - 16, 0, kServerPack_Ok},
      {0, 0x9FFFFF - 16, kServerPack_Ok},
      {0x500000, 0x9FFFFF - 16 - 0x500000, kServerPack_Ok},
      {0xA00000 - 16, 0, kServerPack_BadLength},
      {1, 0xA00000 - 17, kServerPack_BadLength},
      {0, 0xA00000, kServerPack_BadLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "head " << c.head << " body " << c.body);
    CKWComPtr<IKWBuffer> head = MakeBuffer(Bytes(c.head, 0x11));
    CKWComPtr<IKWBuffer> body = MakeBuffer(Bytes(c.body, 0x22));
    CKWComPtr<IKWBuffer> packet;
    ASSERT_EQ(c.status, PackServerPacket(&packet, head, body));
    if (c.status != kServerPack_Ok) {
      EXPECT_FALSE(packet);
      continue;
    }
    ASSERT_TRUE(packet);
    ASSERT_EQ(16 + c.head + c.body, packet->GetSize());
    const ServerPackHeader h = ServerPackHeader::ReadFrom(packet->GetData());
    EXPECT_EQ(packet->GetSize(), h.totalLength);
    EXPECT_EQ(c.body, h.bodyLength);

    CKWComPtr<IKWBuffer> headBack;
    CKWComPtr<IKWBuffer> bodyBack;
    // Reading the packet back shows that writer and reader agree on the limit and on where the
    // head ends.
    ASSERT_EQ(kServerPack_Ok, UnpackServerPacket(packet, &headBack, &bodyBack));
    EXPECT_TRUE(BytesOf(headBack) == BytesOf(head));
    EXPECT_TRUE(BytesOf(bodyBack) == BytesOf(body));
  }
}

TEST(ServerPackTest, ReaderChecksSizeTotalAndBodyLength) {
  // The stated total must equal the real size, and the body must fit in what the header leaves.
  // For 40 bytes the room is 24, so 24 passes with an empty head and 25 fails. A body length of
  // 0xFFFFFFFF plus 16 would wrap to 15 in 32 bits and look small, so this row guards against
  // checking the sum that way.
  struct Case {
    const char* what;
    size_t size;
    uint32_t total;
    uint32_t body;
    int32_t status;
    size_t headSize;
  } cases[] = {
      {"header alone", 16, 16, 0, kServerPack_Ok, 0},
      {"largest packet", 0x9FFFFF, 0x9FFFFF, 0x1000, kServerPack_Ok, 0x9FFFFF - 16 - 0x1000},
      {"at the limit", 0xA00000, 0xA00000, 0, kServerPack_BadLength, 0},
      {"total one less", 40, 39, 4, kServerPack_BadLength, 0},
      {"total one more", 40, 41, 4, kServerPack_BadLength, 0},
      {"body fills the room", 40, 40, 24, kServerPack_Ok, 0},
      {"body one past the room", 40, 40, 25, kServerPack_BadLength, 0},
      {"body length all ones", 40, 40, 0xFFFFFFFF, kServerPack_BadLength, 0},
      {"header alone with a body length", 16, 16, 1, kServerPack_BadLength, 0},
      {"shorter than a header", 15, 15, 0, kServerPack_BadLength, 0},
      {"empty", 0, 0, 0, kServerPack_BadLength, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKWComPtr<IKWBuffer> packet = MakePacket(c.size, c.total, c.body);
    CKWComPtr<IKWBuffer> head;
    CKWComPtr<IKWBuffer> body;
    ASSERT_EQ(c.status, UnpackServerPacket(packet, &head, &body));
    if (c.status != kServerPack_Ok) {
      // A refused packet hands out neither part, so callers never see a head without its body.
      EXPECT_FALSE(head);
      EXPECT_FALSE(body);
      continue;
    }
    ASSERT_TRUE(head && body);
    ASSERT_EQ(c.headSize, head->GetSize());
    ASSERT_EQ(c.body, body->GetSize());
    const BYTE* p = packet->GetData();
    // The head starts right behind the header and the body right behind the head, with no padding
    // between them.
    EXPECT_EQ(0, memcmp(p + 16, head->GetData(), head->GetSize()));
    EXPECT_EQ(0, memcmp(p + 16 + c.headSize, body->GetData(), body->GetSize()));
  }
}

TEST(ServerPackTest, ReaderIgnoresMagicVersionAndReserved) {
  struct Case {
    uint32_t magic;
    uint16_t version;
    uint16_t reserved;
  } cases[] = {{0, 0, 0}, {0xFFFFFFFF, 0xFFFF, 0xFFFF}, {0x29031320, 2, 7}};
  for (const Case& c : cases) {
    CKWComPtr<IKWBuffer> head;
    CKWComPtr<IKWBuffer> body;
    EXPECT_EQ(kServerPack_Ok,
              UnpackServerPacket(MakePacket(20, 20, 3, c.magic, c.version, c.reserved), &head, &body));
    // From 20 bytes, 16 go to the header and 3 to the body, which leaves 1 for the head. The
    // lengths alone decide, whatever the other fields hold.
    EXPECT_EQ(1u, head->GetSize());
    EXPECT_EQ(3u, body->GetSize());
  }
}

TEST(ServerPackTest, ReaderRefusesMissingPacketAndFilledOutBuffers) {
  CKWComPtr<IKWBuffer> packet = MakePacket(20, 20, 2);
  CKWComPtr<IKWBuffer> head;
  CKWComPtr<IKWBuffer> body;
  EXPECT_EQ(kServerPack_BadArgs, UnpackServerPacket(nullptr, &head, &body));
  EXPECT_EQ(kServerPack_BadArgs, UnpackServerPacket(packet, nullptr, &body));
  EXPECT_EQ(kServerPack_BadArgs, UnpackServerPacket(packet, &head, nullptr));
  EXPECT_FALSE(head || body);

  CKWComPtr<IKWBuffer> filled = MakeBuffer("x");
  // Each output is tried as the filled one in turn. The other output must stay empty too, so the
  // arguments are checked before anything is handed out.
  IKWBuffer* rawHead = filled.get();
  EXPECT_EQ(kServerPack_BadArgs, UnpackServerPacket(packet, &rawHead, &body));
  EXPECT_EQ(filled.get(), rawHead);
  EXPECT_FALSE(body);
  IKWBuffer* rawBody = filled.get();
  EXPECT_EQ(kServerPack_BadArgs, UnpackServerPacket(packet, &head, &rawBody));
  EXPECT_EQ(filled.get(), rawBody);
  EXPECT_FALSE(head);
}

// A serialiser that writes the type name and the tree's stored form, keeps a copy of each tree
// it packed and fails on demand.
class CFakeMsgSchema : public IKWMsgSchemaService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWMsgSchemaService)
  KW_END_INTERFACE_MAP()

  std::set<std::string> failPack;
  std::vector<std::pair<std::string, CKWComPtr<IKWData>>> packed;

  HRESULT Pack(const char* typeName, IKWData* tree, IKWBuffer** out) override {
    // Bad arguments are refused before the output is touched, since it may itself be null.
    if (!typeName || !tree || !out) return E_INVALIDARG;
    *out = nullptr;
    // Comes before the copy is stored, so a failure on demand leaves no trace in the packed list.
    if (failPack.count(typeName)) return E_FAIL;
    // A clone, because the caller may go on changing its tree after the call.
    CKWComPtr<IKWData> copy;
    EXPECT_EQ(S_OK, tree->Clone(&copy));
    packed.emplace_back(typeName, copy);
    // The name goes in with its terminator, so the prefix is one byte longer than the name and
    // marks where the tree begins.
    Bytes bytes(typeName, typeName + strlen(typeName) + 1);
    Bytes stored;
    if (FAILED(KWSerializeData(tree, &stored))) return E_FAIL;
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    return Util::Data::CreateKWBuffer(bytes.data(), bytes.size(), out);
  }

  HRESULT Parse(const char* typeName, const BYTE* data, size_t size, IKWData** out) override {
    if (!typeName || !out) return E_INVALIDARG;
    *out = nullptr;
    const size_t prefix = strlen(typeName) + 1;
    // The size test comes first so that the comparison stays inside the data; it also turns away
    // empty input. Because the terminator is compared too, a type whose name merely begins with
    // this one does not match.
    if (size < prefix || memcmp(data, typeName, prefix) != 0) return E_FAIL;
    return KWDeserializeData(data + prefix, size - prefix, out);
  }
};

// Puts the fake serialiser and a real key service into the fixture's core, where the code under
// test looks them up. The concrete pointer to the fake is kept so that tests can make it fail and
// read what it packed.
class ServerEnvelopeTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    ASSERT_EQ(S_OK, CKWObject<CFakeMsgSchema>::Create(&schema_));
    client().Core()->RegisterService(SID_KWMsgSchemaService,
                                     static_cast<IKWMsgSchemaService*>(schema_.get()));
    ASSERT_EQ(S_OK, KWCreateLoginKeyService(&keys_));
    client().Core()->RegisterService(SID_KWLoginKeyService, keys_);
    // The version is global state. These numbers return in the heads as major 9, minor 3 and
    // version 5821.
    Version::SetVersion(9, 3, 5821);
  }
  void TearDown() override {
    // Resets the global version so that later tests do not see this one.
    Version::SetVersion(0, 0, 0);
    schema_ = nullptr;
    keys_ = nullptr;
    KWClientFixture::TearDown();
  }

  void SetLoginKey(const Bytes& key) {
    // Keys are set through a second interface of the same object; the builders use the service
    // only for reading.
    CKWComPtr<IKWLoginKeyStore> store = keys_.As<IKWLoginKeyStore>();
    ASSERT_TRUE(store);
    ASSERT_EQ(S_OK, store->SetKey(ServerMsg::kLoginKeyName, key.data(), key.size()));
  }

  // The tree the serialiser packed last under `typeName`.
  CKWComPtr<IKWData> LastPacked(const char* typeName) {
    for (auto it = schema_->packed.rbegin(); it != schema_->packed.rend(); ++it)
      if (it->first == typeName) return it->second;
    return nullptr;
  }

  CKWComPtr<IKWData> ParseHead(IKWBuffer* buf) {
    CKWComPtr<IKWData> tree;
    // A failure is reported here but does not stop the test, and the result is then null.
    EXPECT_EQ(S_OK, schema_->Parse(ServerMsg::kHeadType, buf->GetData(), buf->GetSize(), &tree));
    return tree;
  }

  CKWComPtr<IKWBuffer> Packed(const char* typeName, IKWData* tree) {
    CKWComPtr<IKWBuffer> buf;
    EXPECT_EQ(S_OK, schema_->Pack(typeName, tree, &buf));
    return buf;
  }

  CKWComPtr<CKWObject<CFakeMsgSchema>> schema_;
  CKWComPtr<IKWLoginKeyService> keys_;
};

TEST_F(ServerEnvelopeTest, RequestHeadCarriesTheClientsFieldsWithTheirKinds) {
  const Bytes key = {'k', '3', 'y', '-', 'S', 'e', 'c', 'r', 'e', 't'};
  SetLoginKey(key);
  std::atomic<DWORD> seq{0};
  CKWComPtr<IKWBuffer> buf;
  // The counter is raised before it is used, so a counter at 0 gives the first head the number 1.
  ASSERT_EQ(S_OK, BuildMsgHead(seq, 20003, &buf, 30243));
  ASSERT_TRUE(buf);
  CKWComPtr<IKWData> head = ParseHead(buf);
  ASSERT_TRUE(head);

  // The kind of each field is checked beside its value, since a number stored under another kind
  // could read back the same.
  struct Field {
    const char* key;
    KWDataKind kind;
    uint64_t value;
  } fields[] = {
      {"uin", KWDataKind::Uin64, KWTestClient::kSelfUin},
      {"seq", KWDataKind::DWord, 1},
      {"type", KWDataKind::DWord, 1},
      {"cmd", KWDataKind::DWord, 20003},
      {"appid", KWDataKind::Int, 30243},
      {"version", KWDataKind::Int, 5821},
      {"nettype", KWDataKind::Int, 4},
      {"encrypt", KWDataKind::Int, 0},
      {"keytype", KWDataKind::Int, 1},
      {"major_version", KWDataKind::Int, 9},
      {"minor_version", KWDataKind::Int, 3},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(f.kind, head->GetKind(f.key)) << f.key;
    // The default 0xDEAD keeps a missing field from passing as a real 0, which matters for
    // "encrypt".
    EXPECT_EQ(f.value, head->GetTime64(f.key, 0xDEAD)) << f.key;
  }
  EXPECT_EQ(KWDataKind::String, head->GetKind("encryptkey"));
  EXPECT_EQ(u"k3y-Secret", head->GetString("encryptkey").str());
  // The 11 fields of the table and "encryptkey" make 12, so a field added to the head without a
  // row here fails the test.
  EXPECT_EQ(std::size(fields) + 1, head->GetCount());
  EXPECT_EQ(1u, seq.load());
  // The login key belongs in the head only and must not turn up in any log line.
  for (const KWLogLine& line : client().LogLines())
    EXPECT_EQ(std::string::npos, line.text.find("k3y-Secret"));
}

TEST_F(ServerEnvelopeTest, HeadExtrasComeBesideTheCommonFieldsAndStayTheCallers) {
  std::atomic<DWORD> seq{0};
  CKWComPtr<IKWData> extras;
  Util::Data::CreateKWData(&extras);
  // A group code with its top bit set travels unchanged, upper half 0.
  extras->SetTime64("group_code", 0x80000001ull);
  CKWComPtr<IKWBuffer> buf;
  ASSERT_EQ(S_OK, BuildMsgHead(seq, 20100, &buf, 30243, extras));
  CKWComPtr<IKWData> head = ParseHead(buf);
  ASSERT_TRUE(head);
  // Passing through a signed 32-bit value would turn 0x80000001 into 0xFFFFFFFF80000001, so the
  // code has to stay unsigned or 64 bits wide all the way.
  EXPECT_EQ(0x80000001ull, head->GetTime64("group_code", 0));
  EXPECT_EQ(20100u, head->GetDWord("cmd"));
  EXPECT_EQ(1u, head->GetDWord("seq"));
  EXPECT_EQ(30243, head->GetInt("appid"));
  // The profile's tree is copied, never filled with the common fields.
  EXPECT_EQ(1u, extras->GetCount());

  CKWComPtr<IKWBuffer> plain;
  // Leaves out the extras, which are optional; the second head must not inherit them from the
  // first.
  ASSERT_EQ(S_OK, BuildMsgHead(seq, 20000, &plain, 30243));
  EXPECT_FALSE(ParseHead(plain)->HasField("group_code"));
}

TEST_F(ServerEnvelopeTest, LoginKeyIsTextUpToItsFirstNulAndEmptyWhenMissing) {
  // A missing key and an empty one both give empty text and still build a head. The key is read as
  // UTF-8 up to its first zero byte: "ab", 0, "c" gives "ab", and C3 A9 becomes one letter.
  struct Case {
    bool present;
    Bytes key;
    const char16_t* expected;
  } cases[] = {
      {false, {}, u""},
      {true, {}, u""},
      {true, {'a', 'b', 0, 'c'}, u"ab"},
      {true, {0xC3, 0xA9, 'x'}, u"\u00e9x"},
  };
  for (const Case& c : cases) {
    CKWComPtr<IKWLoginKeyStore> store = keys_.As<IKWLoginKeyStore>();
    // The key service lives through the whole loop, so the key of the previous round has to go
    // first.
    store->ClearKeys();
    if (c.present) SetLoginKey(c.key);
    std::atomic<DWORD> seq{0};
    CKWComPtr<IKWBuffer> buf;
    ASSERT_EQ(S_OK, BuildMsgHead(seq, 1, &buf, 1));
    EXPECT_EQ(c.expected, ParseHead(buf)->GetString("encryptkey").str());
  }
}

TEST_F(ServerEnvelopeTest, ConsecutiveHeadsDifferOnlyInSeqAndCmd) {
  std::atomic<DWORD> seq{0};
  CKWComPtr<IKWBuffer> first;
  CKWComPtr<IKWBuffer> second;
  CKWComPtr<IKWBuffer> third;
  ASSERT_EQ(S_OK, BuildMsgHead(seq, 20000, &first, 30243));
  ASSERT_EQ(S_OK, BuildMsgHead(seq, 20000, &second, 30243));
  ASSERT_EQ(S_OK, BuildMsgHead(seq, 20005, &third, 30243));
  CKWComPtr<IKWData> a = ParseHead(first);
  CKWComPtr<IKWData> b = ParseHead(second);
  CKWComPtr<IKWData> c = ParseHead(third);
  EXPECT_EQ(1u, a->GetDWord("seq"));
  EXPECT_EQ(2u, b->GetDWord("seq"));
  EXPECT_EQ(3u, c->GetDWord("seq"));
  EXPECT_EQ(20005u, c->GetDWord("cmd"));
  // Sets the two fields that may differ to the first head's values; if the trees are then equal,
  // all the other fields were the same.
  for (IKWData* t : {b.get(), c.get()}) {
    t->SetDWord("seq", 1);
    t->SetDWord("cmd", 20000);
    EXPECT_TRUE(Util::Data::Equal(a, t));
  }

  // Each logic object counts on its own.
  std::atomic<DWORD> other{0};
  CKWComPtr<IKWBuffer> fresh;
  ASSERT_EQ(S_OK, BuildMsgHead(other, 20000, &fresh, 30243));
  EXPECT_EQ(1u, ParseHead(fresh)->GetDWord("seq"));
}

TEST_F(ServerEnvelopeTest, HeadBuilderLeavesAFilledBufferAndTheCounterAlone) {
  std::atomic<DWORD> seq{4};
  CKWComPtr<IKWBuffer> filled = MakeBuffer("old");
  IKWBuffer* raw = filled.get();
  // S_FALSE is a success code, so a caller that only tests for failure will not notice that no
  // head was built. A null output gives E_POINTER instead.
  EXPECT_EQ(S_FALSE, BuildMsgHead(seq, 20000, &raw, 30243));
  EXPECT_EQ(filled.get(), raw);
  // Still 4: a refused call uses up no number, so the sequence has no gap.
  EXPECT_EQ(4u, seq.load());
  EXPECT_TRUE(schema_->packed.empty());
  EXPECT_EQ(E_POINTER, BuildMsgHead(seq, 20000, nullptr, 30243));
}

TEST_F(ServerEnvelopeTest, RequestPacketFramesHeadAndWrappedBody) {
  CKWComPtr<IKWData> body;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&body));
  CKWComPtr<IKWData> named;
  // The body tree holds one child named after the message, and the request's fields go into that
  // child.
  ASSERT_EQ(S_OK, body->GetOrCreateData("GetCollectionListMsgReq_body", &named));
  named->SetDWord("count", 20);

  std::atomic<DWORD> seq{0};
  CKWComPtr<IKWBuffer> packet;
  ASSERT_EQ(kServerPack_Ok, PackRequestPacket(seq, 20000, body, &packet, 30243));
  CKWComPtr<IKWBuffer> head;
  CKWComPtr<IKWBuffer> wrapped;
  ASSERT_EQ(kServerPack_Ok, UnpackServerPacket(packet, &head, &wrapped));
  EXPECT_EQ(1u, ParseHead(head)->GetDWord("seq"));
  EXPECT_EQ(20000u, ParseHead(head)->GetDWord("cmd"));

  CKWComPtr<IKWData> envelope;
  ASSERT_EQ(S_OK, schema_->Parse(ServerMsg::kBodyType, wrapped->GetData(), wrapped->GetSize(), &envelope));
  // The envelope holds the request branch and nothing else, and the caller's body sits under it
  // unchanged.
  ASSERT_EQ(1u, envelope->GetCount());
  CKWComPtr<IKWData> req;
  ASSERT_EQ(S_OK, envelope->GetData(ServerMsg::kReqBody, &req));
  EXPECT_TRUE(Util::Data::Equal(body, req));
}

TEST_F(ServerEnvelopeTest, RequestThatCannotBePackedGivesNoPacket) {
  CKWComPtr<IKWData> body;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&body));
  struct Case {
    const char* failing;
    bool withBody;
  } cases[] = {{ServerMsg::kHeadType, true}, {ServerMsg::kBodyType, true}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    schema_->failPack = {c.failing};
    std::atomic<DWORD> seq{0};
    CKWComPtr<IKWBuffer> packet;
    // The cause is not told apart: a head that fails to pack, a body that fails and a missing body
    // all come back as the status the writer gives for a missing part.
    EXPECT_EQ(kServerPack_BadArgs,
              PackRequestPacket(seq, 20000, c.withBody ? body.get() : nullptr, &packet, 30243));
    EXPECT_FALSE(packet);
  }

  schema_->failPack = {ServerMsg::kHeadType};
  std::atomic<DWORD> seq{0};
  CKWComPtr<IKWBuffer> head;
  EXPECT_EQ(E_FAIL, BuildMsgHead(seq, 20000, &head, 30243));
  EXPECT_FALSE(head);

  // Without a serialiser nothing can be packed either.
  schema_->failPack.clear();
  // The service is looked up at the time of the call, so removing it affects the next head and the
  // next body at once.
  client().Core()->UnregisterService(SID_KWMsgSchemaService);
  EXPECT_EQ(E_FAIL, BuildMsgHead(seq, 20000, &head, 30243));
  CKWComPtr<IKWBuffer> wrapped;
  EXPECT_EQ(E_FAIL, WrapReqBody(body, &wrapped));
  EXPECT_FALSE(head || wrapped);
}

TEST_F(ServerEnvelopeTest, ReplyBodyUnwrapsToItsRspTree) {
  CKWComPtr<IKWData> envelope;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&envelope));
  CKWComPtr<IKWData> rsp;
  ASSERT_EQ(S_OK, envelope->GetOrCreateData(ServerMsg::kRspBody, &rsp));
  CKWComPtr<IKWData> named;
  ASSERT_EQ(S_OK, rsp->GetOrCreateData("GetCollectionListMsgRsp_body", &named));
  named->SetDWord("total", 3);

  CKWComPtr<IKWData> out;
  ASSERT_EQ(S_OK, UnwrapRspBody(Packed(ServerMsg::kBodyType, envelope), &out));
  EXPECT_TRUE(Util::Data::Equal(rsp, out));

  CKWComPtr<IKWData> noRsp;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&noRsp));
  // The tree is filed under the request branch, so the envelope is well formed but has no reply in
  // it.
  noRsp->SetData(ServerMsg::kReqBody, rsp);
  // Four ways to be wrong: no reply branch, the right tree packed under another type name, bytes
  // that were never packed, and no bytes at all.
  CKWComPtr<IKWBuffer> bad[] = {Packed(ServerMsg::kBodyType, noRsp), Packed(ServerMsg::kHeadType, envelope),
                                MakeBuffer("garbage"), MakeBuffer(Bytes())};
  for (IKWBuffer* b : bad) {
    // Still holds the tree from the round that succeeded; clearing it makes the check below speak
    // for this call.
    out = nullptr;
    EXPECT_EQ(E_FAIL, UnwrapRspBody(b, &out));
    EXPECT_FALSE(out);
  }
  EXPECT_EQ(E_FAIL, UnwrapRspBody(nullptr, &out));
  EXPECT_EQ(E_POINTER, UnwrapRspBody(Packed(ServerMsg::kBodyType, envelope), nullptr));
}

TEST_F(ServerEnvelopeTest, ReplyHeadGivesCommandCodeAndCapacityWhenBothArePresent) {
  struct Case {
    bool used;
    bool total;
    bool capacity;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    CKWComPtr<IKWData> tree;
    ASSERT_EQ(S_OK, Util::Data::CreateKWData(&tree));
    tree->SetDWord("cmd", 20001);
    // A server error does not make parsing fail. The call answers S_OK and keeps the sign, so
    // callers must look at retcode themselves.
    tree->SetInt("retcode", -5);
    if (c.used) tree->SetTime64("used_space", 1000);
    // A total of 0 that was sent is a real value and differs from kNoSpace, which marks a field
    // that was not there. Both fields must be present for HasCapacity, so used 1000 with total 0
    // counts and used 1000 alone does not.
    if (c.total) tree->SetTime64("total_space", 0);
    ServerRspHead head;
    ASSERT_EQ(S_OK, ParseRspHead(Packed(ServerMsg::kHeadType, tree), &head));
    EXPECT_EQ(20001u, head.cmd);
    EXPECT_EQ(-5, head.retcode);
    EXPECT_EQ(c.used ? 1000u : ServerRspHead::kNoSpace, head.usedSpace);
    EXPECT_EQ(c.total ? 0u : ServerRspHead::kNoSpace, head.totalSpace);
    EXPECT_EQ(c.capacity, head.HasCapacity());
  }

  ServerRspHead untouched;
  untouched.cmd = 7;
  EXPECT_EQ(E_FAIL, ParseRspHead(MakeBuffer("not a head"), &untouched));
  EXPECT_EQ(E_FAIL, ParseRspHead(nullptr, &untouched));
  // The output is filled only on success, so the 7 set beforehand survives both failures.
  EXPECT_EQ(7u, untouched.cmd);
}

// The client's own serialiser reads back what the head builder and the envelope wrote.
class ServerEnvelopeSchemaTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // The real serialiser replaces the fake one, so field names and kinds are checked against its
    // schema rather than stored as given.
    ASSERT_EQ(S_OK, KWCreateMsgSchemaService(&schema_));
    client().Core()->RegisterService(SID_KWMsgSchemaService, schema_);
    Version::SetVersion(9, 3, 5821);
  }
  void TearDown() override {
    Version::SetVersion(0, 0, 0);
    schema_ = nullptr;
    KWClientFixture::TearDown();
  }
  CKWComPtr<IKWMsgSchemaService> schema_;
};

TEST_F(ServerEnvelopeSchemaTest, RequestPacketDecodesWithTheSchema) {
  CKWComPtr<IKWData> body;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&body));
  CKWComPtr<IKWData> named;
  ASSERT_EQ(S_OK, body->GetOrCreateData("GetCollectorUserInfoReq_body", &named));

  std::atomic<DWORD> seq{0};
  CKWComPtr<IKWBuffer> packet;
  ASSERT_EQ(kServerPack_Ok, PackRequestPacket(seq, 20020, body, &packet, 30243));
  CKWComPtr<IKWBuffer> head;
  CKWComPtr<IKWBuffer> wrapped;
  ASSERT_EQ(kServerPack_Ok, UnpackServerPacket(packet, &head, &wrapped));

  CKWComPtr<IKWData> tree;
  ASSERT_EQ(S_OK, schema_->Parse(ServerMsg::kHeadType, head->GetData(), head->GetSize(), &tree));
  // The kind is checked after the round trip, which shows that the schema restores it and not just
  // the number.
  EXPECT_EQ(KWDataKind::Uin64, tree->GetKind("uin"));
  EXPECT_EQ(uint64_t{KWTestClient::kSelfUin}, tree->GetUin64("uin"));
  EXPECT_EQ(1u, tree->GetDWord("seq"));
  EXPECT_EQ(20020u, tree->GetDWord("cmd"));
  EXPECT_EQ(30243, tree->GetInt("appid"));
  EXPECT_EQ(5821, tree->GetInt("version"));
  EXPECT_EQ(4, tree->GetInt("nettype"));
  EXPECT_EQ(1, tree->GetInt("keytype"));
  EXPECT_TRUE(tree->HasField("encrypt"));
  // No login key is set in this fixture, so only the presence of the field is checked and not its
  // text.
  EXPECT_TRUE(tree->HasField("encryptkey"));

  CKWComPtr<IKWData> envelope;
  ASSERT_EQ(S_OK, schema_->Parse(ServerMsg::kBodyType, wrapped->GetData(), wrapped->GetSize(), &envelope));
  CKWComPtr<IKWData> req;
  ASSERT_EQ(S_OK, envelope->GetData(ServerMsg::kReqBody, &req));
  EXPECT_TRUE(req->HasField("GetCollectorUserInfoReq_body"));

  // A reply as the server sends it.
  CKWComPtr<IKWData> rspHead;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&rspHead));
  rspHead->SetDWord("cmd", 20020);
  rspHead->SetInt("retcode", 5);
  rspHead->SetTime64("used_space", 10);
  rspHead->SetTime64("total_space", 100);
  CKWComPtr<IKWBuffer> rspHeadBuf;
  // Packed directly, because the builders only make requests; the bytes then go through the same
  // parser that handles replies.
  ASSERT_EQ(S_OK, schema_->Pack(ServerMsg::kHeadType, rspHead, &rspHeadBuf));
  ServerRspHead parsed;
  ASSERT_EQ(S_OK, ParseRspHead(rspHeadBuf, &parsed));
  EXPECT_EQ(20020u, parsed.cmd);
  EXPECT_EQ(5, parsed.retcode);
  EXPECT_TRUE(parsed.HasCapacity());
  EXPECT_EQ(100u, parsed.totalSpace);
}

}  // namespace
