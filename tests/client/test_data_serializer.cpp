/*
 * Checks the binary form of data trees: its exact bytes, that values survive writing and reading
 * back, and that damaged input is refused. Trees built through the API go through Serialize and
 * RoundTrip, while CBlob assembles blobs byte by byte for Parse, which also checks the
 * out-pointer. The fixture compares the count of live client objects before and after a test, so a
 * reader that drops a half-built tree without releasing it fails the test too. Objects must
 * therefore be local to the test body, which ends before TearDown runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWDataSerializer.h"

namespace {

// All sixteen bytes differ, so a round trip that reordered them would give an unequal value.
constexpr GUID kGuid = KWGuidLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

// A counted object with nothing but IUnknown, used as an interface value that has no byte form.
class CTestThing : public IUnknown, public CKWObjectRoot {
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IUnknown)
  KW_END_INTERFACE_MAP()
};

// Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
// that returns something.
CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> t;
  EXPECT_EQ(S_OK, Util::Data::CreateKWData(&t));
  return t;
}

// Comparing bits instead of doubles tells -0.0 from 0.0 and lets a NaN match itself, neither of
// which == does.
uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// Builds NaNs with a chosen sign and payload, which arithmetic or a plain literal would not give
// reliably.
double FromBits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

std::vector<uint8_t> Serialize(IKWData* t) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(S_OK, KWSerializeData(t, &bytes));
  return bytes;
}

// Gives a null pointer when reading fails, so callers assert the result before they use it.
CKWComPtr<IKWData> RoundTrip(IKWData* t) {
  std::vector<uint8_t> bytes = Serialize(t);
  CKWComPtr<IKWData> back;
  EXPECT_EQ(S_OK, KWDeserializeData(bytes.data(), bytes.size(), &back));
  return back;
}

// Takes a raw out-pointer so that it can check that a failed read leaves it null. A tree that does
// come back is released here, otherwise the fixture would report it as leaked.
HRESULT Parse(const std::vector<uint8_t>& bytes) {
  IKWData* out = nullptr;
  HRESULT hr = KWDeserializeData(bytes.data(), bytes.size(), &out);
  if (out) {
    EXPECT_TRUE(SUCCEEDED(hr)) << "out-pointer set on failure";
    out->Release();
  }
  return hr;
}

// Writes blobs by hand, for inputs the serialiser would never produce.
class CBlob {
 public:
  // Writes eight bytes: four of magic, then version and flags of two bytes each. The defaults are
  // the pair the reader accepts, so a test passes other values only to have them refused.
  CBlob& Header(uint16_t version = 1, uint16_t flags = 0) {
    Raw("KWDT", 4);
    U16(version);
    return U16(flags);
  }
  CBlob& U8(uint8_t v) { return Le(v, 1); }
  CBlob& U16(uint16_t v) { return Le(v, 2); }
  CBlob& U32(uint32_t v) { return Le(v, 4); }
  CBlob& U64(uint64_t v) { return Le(v, 8); }
  // Takes an explicit length, so zero bytes inside the data are kept.
  CBlob& Raw(const void* p, size_t n) {
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    return *this;
  }
  // Writes a 16-bit byte count and then the characters without a terminator. strlen stops at the
  // first NUL, so a key containing one has to be put together from U16 and Raw.
  CBlob& Key(const char* k) {
    U16(static_cast<uint16_t>(std::strlen(k)));
    return Raw(k, std::strlen(k));
  }

  std::vector<uint8_t> bytes;

 private:
  // Shifts the lowest byte out first, so the result does not depend on the host's byte order.
  // U16(0x0102) appends 02 and then 01.
  CBlob& Le(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
};

// An item-like tree with every kind that serialises, nested in trees and arrays.
CKWComPtr<IKWData> SampleItem() {
  CKWComPtr<IKWData> t = NewTree();
  // The numbers sit at the edges of their types, where a lost sign or a cut to fewer bits would
  // show.
  t->SetDWord("dwId", 0xFFFFFFFFu);
  t->SetInt("nChatType", -1);
  t->SetTime64("u64ServerTime", 0x7FFFFFFFFFFFFFFFull);
  t->SetUin64("u64Uin", UINT64_MAX);
  t->SetDouble("ddLatitude", -33.865143);
  t->SetBool("bIsZip", true);
  t->SetByte("Type", 0xFE);
  t->SetString("strTitle", u"caf\u00e9 \U0001F600");
  // The length is given because the data begins and ends with a zero byte.
  t->SetBytes("bufPicMd5", "\0\x01\xff\0", 4);
  t->SetGuid("ImageGuid", kGuid);
  CKWComPtr<IKWData> content;
  t->GetOrCreateData("Content", &content);
  // Empty strings, and the empty buffer further down, must come back as present fields of length
  // zero.
  content->SetString("strHtml", u"");
  CKWComPtr<IKWArray> pics;
  content->GetOrCreateArray("PicInfos", &pics);
  CKWComPtr<IKWData> pic;
  pics->AddNewData(&pic);
  pic->SetString("PicName", u"a.png");
  CKWComPtr<IKWData> custom;
  pic->GetOrCreateData("CustomeData", &custom);
  custom->SetBytes("bufPicSha1", "", 0);
  pics->AddString(u"/tmp/x");
  CKWComPtr<IKWArray> nested;
  Util::Data::CreateKWArray(&nested);
  nested->AddDWord(3);
  // Puts an array directly inside an array, a nesting that the keyed calls above do not produce.
  pics->Add(KWValue::FromArray(nested));
  // content is reused for the "Status" tree. The "Content" tree lives on because t holds it.
  t->GetOrCreateData("Status", &content);
  content->SetDWord("dwStatus", 3);
  return t;
}

class DataSerializerTest : public ::testing::Test {
 protected:
  // Takes the count as a baseline instead of expecting zero, so objects that outlive single tests
  // do no harm.
  void SetUp() override { live_ = KWClientObjects().live.load(); }
  void TearDown() override { EXPECT_EQ(live_, KWClientObjects().live.load()) << "client objects leaked"; }

 private:
  long live_ = 0;
};

TEST_F(DataSerializerTest, WritesTheDocumentedLittleEndianLayout) {
  CKWComPtr<IKWData> t = NewTree();
  t->SetDWord("a", 0x01020304);
  t->SetString("s", u"\U0001F600");
  // Numbers are little-endian, so 0x01020304 becomes 4, 3, 2, 1. U+1F600 is the surrogate pair
  // D83D DE00, written as 3D D8 00 DE. The string's length field holds 2, counting UTF-16 units
  // and not bytes.
  const std::vector<uint8_t> expected = {
      'K', 'W', 'D', 'T', 1, 0, 0, 0,  // header
      2, 0, 0, 0,                      // two entries
      1, 0, 'a', 1, 4, 3, 2, 1,        // "a": DWord
      1, 0, 's', 8, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE,  // "s": two UTF-16LE units
  };
  EXPECT_EQ(expected, Serialize(t));

  CKWComPtr<IKWData> empty = NewTree();
  // An empty tree is the eight header bytes and a zero entry count, twelve bytes in all.
  EXPECT_EQ((std::vector<uint8_t>{'K', 'W', 'D', 'T', 1, 0, 0, 0, 0, 0, 0, 0}), Serialize(empty));
}

TEST_F(DataSerializerTest, EveryValueRoundTripsWithItsKindAndExactValue) {
  CKWComPtr<IKWBuffer> zeros;
  ASSERT_EQ(S_OK, Util::Data::CreateKWBuffer("\0\0\0", 3, &zeros));
  CKWComPtr<IKWBuffer> empty;
  ASSERT_EQ(S_OK, Util::Data::CreateKWBuffer(&empty));
  // The length argument keeps the NUL in the middle, where a plain literal would end the string
  // after "a".
  const std::u16string withNul(u"a\0b", 3);
  const char16_t lone[] = {u'x', static_cast<char16_t>(0xDC00), u'y', 0};

  struct Case {
    const char* name;
    KWValue v;
  };
  // The rows hold limits of the number types, doubles that == cannot check, strings that are empty
  // or not well formed, and buffers and GUIDs made of zeros or of nothing.
  const Case cases[] = {
      {"dword max", KWValue::FromDWord(0xFFFFFFFFu)},
      {"int min", KWValue::FromInt(std::numeric_limits<int32_t>::min())},
      {"int minus one", KWValue::FromInt(-1)},
      {"time64 max", KWValue::FromTime64(UINT64_MAX)},
      {"uin64 max", KWValue::FromUin64(UINT64_MAX)},
      {"bool false", KWValue::FromBool(false)},
      {"bool true", KWValue::FromBool(true)},
      {"byte", KWValue::FromByte(0x80)},
      {"double", KWValue::FromDouble(0.1)},
      {"double -0", KWValue::FromDouble(-0.0)},
      {"double +inf", KWValue::FromDouble(std::numeric_limits<double>::infinity())},
      {"double -inf", KWValue::FromDouble(-std::numeric_limits<double>::infinity())},
      {"double nan payload", KWValue::FromDouble(FromBits(0x7FF800000000BEEFull))},
      {"double negative nan", KWValue::FromDouble(FromBits(0xFFF8000000000001ull))},
      {"double denormal", KWValue::FromDouble(std::numeric_limits<double>::denorm_min())},
      {"string empty", KWValue::FromString(CKWStringW(u""))},
      {"string surrogate pair", KWValue::FromString(CKWStringW(u"\U0001F600\U00010348 z"))},
      {"string lone surrogate", KWValue::FromString(CKWStringW(lone))},
      {"string embedded nul", KWValue::FromString(CKWStringW(withNul))},
      {"buffer of zero bytes", KWValue::FromBuffer(zeros)},
      {"buffer empty", KWValue::FromBuffer(empty)},
      {"guid", KWValue::FromGuid(kGuid)},
      {"guid null", KWValue::FromGuid(GUID_NULL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At the top, and as an element of an array inside a sub-tree.
    CKWComPtr<IKWData> t = NewTree();
    ASSERT_EQ(S_OK, t->SetValue("v", c.v));
    CKWComPtr<IKWData> sub;
    ASSERT_EQ(S_OK, t->GetOrCreateData("Sub", &sub));
    CKWComPtr<IKWArray> arr;
    ASSERT_EQ(S_OK, sub->GetOrCreateArray("list", &arr));
    ASSERT_EQ(S_OK, arr->Add(c.v));

    CKWComPtr<IKWData> back = RoundTrip(t);
    ASSERT_TRUE(back);
    CKWComPtr<IKWData> backSub;
    CKWComPtr<IKWArray> backArr;
    ASSERT_EQ(S_OK, back->GetData("Sub", &backSub));
    ASSERT_EQ(S_OK, backSub->GetArray("list", &backArr));
    ASSERT_EQ(1u, backArr->GetCount());
    KWValue top, elem;
    ASSERT_TRUE(back->GetValue("v", &top));
    ASSERT_TRUE(backArr->GetValue(0, &elem));
    for (const KWValue* got : {&top, &elem}) {
      // The kind is compared first because it decides which member of the value is meaningful
      // below.
      ASSERT_EQ(c.v.kind, got->kind);
      switch (c.v.kind) {
        case KWDataKind::Double: EXPECT_EQ(Bits(c.v.d), Bits(got->d)); break;
        case KWDataKind::String: EXPECT_EQ(c.v.s.str(), got->s.str()); break;
        case KWDataKind::Guid: EXPECT_EQ(c.v.g, got->g); break;
        case KWDataKind::Buffer:
          ASSERT_TRUE(got->buf);
          // The bytes must match but the object must be a new one, since the reader has nothing to
          // share with the source.
          EXPECT_NE(c.v.buf.get(), got->buf.get());
          ASSERT_EQ(c.v.buf->GetSize(), got->buf->GetSize());
          EXPECT_EQ(0, std::memcmp(c.v.buf->GetData(), got->buf->GetData(), c.v.buf->GetSize()));
          break;
        // The integer kinds and Bool all end up here and are compared through the full 64 bits of
        // u, so a lost sign extension would show.
        default: EXPECT_EQ(c.v.u, got->u); break;
      }
    }
  }
}

TEST_F(DataSerializerTest, AnItemTreeComesBackEqualInOrderAndUnmarked) {
  CKWComPtr<IKWData> item = SampleItem();
  CKWComPtr<IKWData> back = RoundTrip(item);
  ASSERT_TRUE(back);
  EXPECT_TRUE(Util::Data::Equal(item, back));
  ASSERT_EQ(item->GetCount(), back->GetCount());
  // Equal ignores the order of keys, so the order is checked separately here.
  for (size_t i = 0; i < item->GetCount(); ++i) EXPECT_EQ(item->GetKeyAt(i), back->GetKeyAt(i));
  // Filling the tree while reading must not leave it marked as changed.
  EXPECT_FALSE(back->IsModified());
  // Writing the copy again gives the same bytes, which also covers order and kinds in the nested
  // containers.
  EXPECT_EQ(Serialize(item), Serialize(back));

  CKWComPtr<IKWData> empty = NewTree();
  CKWComPtr<IKWData> emptyBack = RoundTrip(empty);
  ASSERT_TRUE(emptyBack);
  EXPECT_EQ(0u, emptyBack->GetCount());
}

TEST_F(DataSerializerTest, InterfacesAreLeftOut) {
  CKWComPtr<IUnknown> thing;
  ASSERT_EQ(S_OK, KWCreateObject<CTestThing>(&thing));
  CKWComPtr<IKWData> t = NewTree();
  CKWComPtr<IKWData> content;
  ASSERT_EQ(S_OK, t->GetOrCreateData("Content", &content));
  ASSERT_EQ(S_OK, content->SetInterface("iMsgPack", thing));
  ASSERT_EQ(S_OK, content->SetString("strContent", u"hi"));
  CKWComPtr<IKWArray> arr;
  ASSERT_EQ(S_OK, t->GetOrCreateArray("list", &arr));
  ASSERT_EQ(S_OK, arr->AddString(u"a"));
  // Placed between two strings to show that the array closes up. Three elements go in, two come
  // back, and "b" moves from index 2 to index 1. Indexes are therefore not stable when an array
  // holds interfaces.
  ASSERT_EQ(S_OK, arr->AddInterface(thing));
  ASSERT_EQ(S_OK, arr->AddString(u"b"));

  CKWComPtr<IKWData> back = RoundTrip(t);
  ASSERT_TRUE(back);
  CKWComPtr<IKWData> backContent;
  ASSERT_EQ(S_OK, back->GetData("Content", &backContent));
  EXPECT_FALSE(backContent->HasField("iMsgPack"));
  EXPECT_EQ(u"hi", backContent->GetString("strContent").str());
  CKWComPtr<IKWArray> backArr;
  ASSERT_EQ(S_OK, back->GetArray("list", &backArr));
  ASSERT_EQ(2u, backArr->GetCount());
  EXPECT_EQ(u"b", backArr->GetString(1).str());
}

TEST_F(DataSerializerTest, BufferFormMatchesTheVectorForm) {
  CKWComPtr<IKWData> item = SampleItem();
  CKWComPtr<IKWBuffer> buf;
  ASSERT_EQ(S_OK, KWSerializeData(item, &buf));
  std::vector<uint8_t> bytes = Serialize(item);
  ASSERT_EQ(bytes.size(), buf->GetSize());
  EXPECT_EQ(0, std::memcmp(bytes.data(), buf->GetData(), bytes.size()));

  IKWData* out = nullptr;
  EXPECT_EQ(E_POINTER, KWDeserializeData(bytes.data(), bytes.size(), nullptr));
  // A null pointer with a nonzero length is a caller's mistake and gives E_FAIL. Null with length
  // zero counts as an empty blob and gives KW_E_BADFORMAT, as the truncation test shows.
  EXPECT_EQ(E_FAIL, KWDeserializeData(nullptr, 10, &out));
  EXPECT_EQ(E_FAIL, KWSerializeData(nullptr, &bytes));
  // The cast picks the vector overload. A bare nullptr would fit the buffer form as well.
  EXPECT_EQ(E_POINTER, KWSerializeData(item, static_cast<std::vector<uint8_t>*>(nullptr)));
  EXPECT_EQ(nullptr, out);
}

TEST_F(DataSerializerTest, EveryTruncationIsRefused) {
  std::vector<uint8_t> bytes;
  {
    // The inner scope releases the item before the loop, leaving just its bytes.
    CKWComPtr<IKWData> item = SampleItem();
    bytes = Serialize(item);
  }
  // Guards against a sample so short that the loop would prove little.
  ASSERT_GT(bytes.size(), 100u);
  for (size_t n = 0; n < bytes.size(); ++n) {
    // Each prefix gets a vector of its own, so the cut-off bytes do not lie right behind it for
    // the reader to pick up.
    std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(KW_E_BADFORMAT, Parse(prefix)) << "prefix of " << n << " bytes";
  }
  IKWData* out = nullptr;
  EXPECT_EQ(KW_E_BADFORMAT, KWDeserializeData(nullptr, 0, &out));
  std::vector<uint8_t> trailing = bytes;
  // One byte too many is refused as well: the reader has to consume the blob exactly.
  trailing.push_back(0);
  EXPECT_EQ(KW_E_BADFORMAT, Parse(trailing));
}

TEST_F(DataSerializerTest, MalformedBlobsAreRefused) {
  // The value bytes start with the kind, so {6, 2} is a Bool with the byte 2. Everything before
  // the value is well formed, which leaves the value as the sole defect.
  auto tree1 = [](const std::vector<uint8_t>& value) {  // a root tree with one entry "k"
    CBlob b;
    b.Header().U32(1).Key("k").Raw(value.data(), value.size());
    return b.bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The kind bytes used here are 6 Bool, 7 Byte, 8 String, 9 Buffer, 10 Guid, 11 Interface, 12
  // tree and 13 array. Several rows claim counts far beyond the bytes that follow, up to
  // 0xFFFFFFFF, so a reader must compare a count with what is left before it allocates or loops on
  // it.
  const Case cases[] = {
      {"foreign magic", CBlob().Raw("KWDU", 4).U16(1).U16(0).U32(0).bytes},
      {"text", CBlob().Raw("{\"dwId\": 1, \"x\": 2}", 19).bytes},
      {"future version", CBlob().Header(2).U32(0).bytes},
      {"version zero", CBlob().Header(0).U32(0).bytes},
      {"unknown flags", CBlob().Header(1, 1).U32(0).bytes},
      {"kind none", tree1({0, 0})},
      {"kind interface", tree1({11, 0, 0, 0, 0})},
      {"kind past the last", tree1({14, 0, 0, 0, 0})},
      {"kind 255", tree1({255, 0, 0, 0, 0})},
      {"bool of 2", tree1({6, 2})},
      {"entry count past the end", CBlob().Header().U32(0xFFFFFFFFu).bytes},
      {"entry count one too many", CBlob().Header().U32(2).Key("k").U8(7).U8(1).bytes},
      {"key length past the end", CBlob().Header().U32(1).U16(0xFFFF).Raw("k", 1).U8(7).U8(0).bytes},
      {"key with a nul", CBlob().Header().U32(1).U16(3).Raw("a\0b", 3).U8(7).U8(0).bytes},
      {"duplicate key", CBlob().Header().U32(2).Key("k").U8(7).U8(1).Key("k").U8(7).U8(2).bytes},
      {"string length past the end", tree1({8, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0})},
      {"string of an odd byte count", tree1({8, 1, 0, 0, 0, 'a'})},
      {"buffer length past the end", tree1({9, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3})},
      {"array count past the end", tree1({13, 0xFF, 0xFF, 0xFF, 0xFF, 7, 1})},
      {"sub-tree count past the end", tree1({12, 0x00, 0x00, 0x00, 0x40, 0, 0})},
      {"guid cut short", tree1({10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
  };
  for (const Case& c : cases) EXPECT_EQ(KW_E_BADFORMAT, Parse(c.bytes)) << c.name;

  // The hand-made reference blob is accepted, so the refusals above are about the defect alone.
  EXPECT_EQ(S_OK, Parse(tree1({6, 1})));
}

// Root tree, then alternating sub-trees and arrays, `levels` containers in all.
std::vector<uint8_t> NestedBlob(int levels) {
  CBlob b;
  b.Header();
  // Each pass opens a container with one entry, and the next container is that entry. For levels =
  // 3 this writes a tree holding an array, the array holding a tree, and the closing zero count.
  for (int level = 1; level < levels; ++level) {
    if (level % 2 == 1) b.U32(1).Key("d").U8(13);  // a tree holding an array
    else b.U32(1).U8(12);                           // an array holding a tree
  }
  // Trees and arrays both begin with a 32-bit count, so a zero ends the nest whichever kind is
  // innermost.
  return b.U32(0).bytes;
}

TEST_F(DataSerializerTest, NestingDeeperThanSixtyFourLevelsIsRefused) {
  EXPECT_EQ(S_OK, Parse(NestedBlob(64)));
  EXPECT_EQ(KW_E_BADFORMAT, Parse(NestedBlob(65)));
  // A reader that descended this far by recursion could run out of stack, so the limit has to stop
  // it on the way down.
  EXPECT_EQ(KW_E_BADFORMAT, Parse(NestedBlob(100000)));

  // The writer refuses what the reader would refuse.
  CKWComPtr<IKWData> root = NewTree();
  CKWComPtr<IKWData> deepest = root;
  // root is level 1, so 63 passes make exactly 64 levels, the deepest tree that can be written.
  for (int level = 1; level < 64; ++level) {
    CKWComPtr<IKWData> next;
    ASSERT_EQ(S_OK, deepest->GetOrCreateData("d", &next));
    // Moves the reference from next to deepest without changing the count. The previous tree is
    // kept alive by its parent.
    deepest.Attach(next.Detach());
  }
  std::vector<uint8_t> bytes;
  ASSERT_EQ(S_OK, KWSerializeData(root, &bytes));
  EXPECT_EQ(S_OK, Parse(bytes));
  CKWComPtr<IKWData> tooDeep;
  ASSERT_EQ(S_OK, deepest->GetOrCreateData("d", &tooDeep));
  // Known content put in beforehand, so that a failed write which cleared or extended the vector
  // would be noticed.
  bytes.assign(3, 0xAA);
  EXPECT_EQ(E_INVALIDARG, KWSerializeData(root, &bytes));
  EXPECT_EQ(3u, bytes.size());  // untouched on failure
}

TEST_F(DataSerializerTest, RandomAndMutatedBlobsNeverCrashOrLeak) {
  std::vector<uint8_t> sample;
  {
    CKWComPtr<IKWData> item = SampleItem();
    sample = Serialize(item);
  }
  // A fixed seed makes every run use the same blobs, so a failure can be repeated.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Returns the top 31 bits, because the low bits of a generator of this kind repeat after short
    // periods.
    return static_cast<uint32_t>(state >> 33);
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = sample;
    int flips = 1 + static_cast<int>(next() % 4);
    for (int i = 0; i < flips; ++i) {
      // Past the header, so the mutations reach the tree.
      size_t at = 8 + next() % (bytes.size() - 8);
      bytes[at] = static_cast<uint8_t>(next());
    }
    HRESULT hr = Parse(bytes);
    // Success is allowed because a flip may change just a number or a character, or write back the
    // same byte. What matters is that no other result appears and that the fixture finds no leaked
    // objects.
    EXPECT_TRUE(hr == S_OK || hr == KW_E_BADFORMAT) << std::hex << hr;
  }
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 63. Such a blob would have to start with the four magic bytes to get
    // past the header.
    std::vector<uint8_t> bytes(next() % 64);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(next());
    EXPECT_EQ(KW_E_BADFORMAT, Parse(bytes));
  }
}

}  // namespace
