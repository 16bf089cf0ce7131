/*
 * Checks the record codec, which turns a data tree into bytes by a declared layout and back, and
 * the report service that runs a codec on a tree and keeps the result. CTestRecord takes its
 * layout from the test, so each case can choose its own fields and text encoding. The codec tests
 * call the codec directly, and the service tests read the kept records through the recorder
 * interface. Both groups rely on the byte order fixed by the order of the field definitions.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/services/IKWOpReportService.h"
#include "client/services/KWCmdCodec.h"
#include "testing/client/KWClientFixture.h"

namespace {

using Bytes = std::vector<BYTE>;

struct LayoutField {
  std::string key;
  KWCodecFieldKind kind;
  BYTE type;
};

// A record codec with the layout it is given.
class CTestRecord : public CCmdCodecBase, public CDRStrCodecBase {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(CCmdCodecBase)
    KW_INTERFACE_ENTRY(CDRStrCodecBase)
  KW_END_INTERFACE_MAP()

  CTestRecord(std::vector<LayoutField> layout, bool unicode)
      : layout_(std::move(layout)), unicode_(unicode) {}

  // Keeps the kind it is told, so a test can see through the raw pointer that the service passed
  // it on.
  void OnReportKind(DWORD kind) override { toldKind = kind; }
  DWORD toldKind = 0;

 protected:
  // Reads members set by the constructor, so it can only run once the object is fully built. The
  // order of the Define calls is the order of the fields in the bytes.
  void DefineFields() override {
    if (unicode_) EnableUnicode();
    for (const LayoutField& f : layout_) {
      if (f.kind == KWCodecFieldKind::String)
        DefineString(f.key.c_str(), f.type);
      else
        DefineNumber(f.key.c_str(), f.type);
    }
  }

 private:
  std::vector<LayoutField> layout_;
  bool unicode_;
};

// The same without the string side.
class CNumbersOnlyRecord : public CCmdCodecBase {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(CCmdCodecBase)
  KW_END_INTERFACE_MAP()

  void OnReportKind(DWORD) override {}

 protected:
  void DefineFields() override {
    DefineNumber("n", kKWCodecByte);
    DefineString("s", kKWCodecHead16);
  }
};

// With nothing set, a record of this layout takes 7 bytes: 1 for b, 4 for w and 2 for the length
// of an empty s.
const std::vector<LayoutField> kLayout = {
    {"b", KWCodecFieldKind::Number, kKWCodecByte},
    {"w", KWCodecFieldKind::Number, kKWCodecDWord},
    {"s", KWCodecFieldKind::String, kKWCodecHead16},
};

// Held through its command side (the object has two IUnknown bases); `raw`, when given, gets the
// object itself.
CKWComPtr<CCmdCodecBase> MakeRecord(const std::vector<LayoutField>& layout = kLayout, bool unicode = true,
                                    CTestRecord** raw = nullptr) {
  CKWObject<CTestRecord>* p = nullptr;
  EXPECT_EQ(S_OK, CKWObject<CTestRecord>::Create(&p, layout, unicode));
  // The raw pointer carries no reference of its own and is valid only while the returned holder
  // lives.
  if (raw) *raw = p;
  CKWComPtr<CCmdCodecBase> holder;
  // Attach takes over the reference from Create without adding one. The cast picks one of the two
  // bases, as a direct conversion to IUnknown would be ambiguous.
  holder.Attach(static_cast<CCmdCodecBase*>(p));
  return holder;
}

CKWComPtr<IKWData> Tree() {
  CKWComPtr<IKWData> t;
  EXPECT_EQ(S_OK, Util::Data::CreateKWData(&t));
  return t;
}

// Also used for calls that must fail: the result code is compared with the expected one, and
// without a buffer the bytes come back empty.
Bytes Code(CCmdCodecBase* codec, IKWData* data, HRESULT expect = S_OK) {
  CKWComPtr<IKWBuffer> out;
  EXPECT_EQ(expect, codec->CodeKWData(data, &out));
  if (!out) return {};
  return Bytes(out->GetData(), out->GetData() + out->GetSize());
}

class CmdCodecTest : public KWClientFixture {};

TEST_F(CmdCodecTest, FieldsAreWrittenInDeclaredOrderWithTheirWidths) {
  CKWComPtr<CCmdCodecBase> codec = MakeRecord();
  CKWComPtr<IKWData> t = Tree();
  // Keys set in another order than declared, and an 8-bit field given a wider value.
  t->SetString("s", u"A\u00E9");
  t->SetDWord("w", 0x11223344);
  t->SetDWord("b", 0x1FE);
  t->SetDWord("unused", 7);
  // 0x1FE is cut to its low byte FE, w is written high byte first, and the length 00 04 counts
  // bytes, not characters. The text itself is UTF-16 with the low byte first. The key "unused" is
  // not in the layout and leaves no trace.
  EXPECT_EQ((Bytes{0xFE, 0x11, 0x22, 0x33, 0x44, 0x00, 0x04, 0x41, 0x00, 0xE9, 0x00}), Code(codec, t));

  CKWComPtr<CCmdCodecBase> narrow = MakeRecord(kLayout, false);
  // Without Unicode the text is UTF-8, where the accented letter takes two bytes, C3 A9, so the
  // length is 3.
  EXPECT_EQ((Bytes{0xFE, 0x11, 0x22, 0x33, 0x44, 0x00, 0x03, 0x41, 0xC3, 0xA9}), Code(narrow, t));
}

TEST_F(CmdCodecTest, MissingOrForeignFieldsAreWrittenAsZeroAndEmpty) {
  CKWComPtr<CCmdCodecBase> codec = MakeRecord();
  CKWComPtr<IKWData> t = Tree();
  t->SetDWord("s", 5);  // a number where the text belongs
  EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0}), Code(codec, t));
}

TEST_F(CmdCodecTest, DecodeReadsBackEveryFieldWithItsKind) {
  CKWComPtr<CCmdCodecBase> codec = MakeRecord();
  CKWComPtr<IKWData> t = Tree();
  t->SetByte("b", 200);
  t->SetDWord("w", 0xFFFFFFFF);
  // The middle character needs a surrogate pair, so the text is four UTF-16 units long and both
  // halves must survive.
  t->SetString("s", u"x\U0001F600y");
  const Bytes bytes = Code(codec, t);

  CKWComPtr<IKWData> back;
  ASSERT_EQ(S_OK, codec->DecodeBuffer(bytes.data(), bytes.size(), &back));
  // The bytes carry no kinds, so these come from the layout: a one-byte number returns as Byte and
  // a four-byte one as DWord.
  EXPECT_EQ(KWDataKind::Byte, back->GetKind("b"));
  EXPECT_EQ(KWDataKind::DWord, back->GetKind("w"));
  EXPECT_EQ(KWDataKind::String, back->GetKind("s"));
  EXPECT_TRUE(Util::Data::Equal(t, back));
}

TEST_F(CmdCodecTest, DecodeRejectsTruncatedAndOverlongBuffers) {
  CKWComPtr<CCmdCodecBase> codec = MakeRecord();
  CKWComPtr<IKWData> t = Tree();
  t->SetString("s", u"abc");
  Bytes bytes = Code(codec, t);
  // The full record has 1 + 4 + 2 + 6 = 13 bytes, so lengths 0 to 12 are tried. Each must fail
  // without handing out a partly filled tree.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    CKWComPtr<IKWData> back;
    EXPECT_EQ(E_INVALIDARG, codec->DecodeBuffer(bytes.data(), n, &back));
    EXPECT_FALSE(back);
  }
  // One byte more than the fields use is refused too, so a decode has to end exactly at the end of
  // the buffer.
  bytes.push_back(0);
  CKWComPtr<IKWData> back;
  EXPECT_EQ(E_INVALIDARG, codec->DecodeBuffer(bytes.data(), bytes.size(), &back));

  // An odd byte length cannot be UTF-16.
  const Bytes odd = {0, 0, 0, 0, 0, 0x00, 0x01, 0x41};
  EXPECT_EQ(E_INVALIDARG, codec->DecodeBuffer(odd.data(), odd.size(), &back));
}

TEST_F(CmdCodecTest, OverlongTextIsCutAtTheLastWholeCharacterThatFits) {
  const std::vector<LayoutField> onlyText = {{"s", KWCodecFieldKind::String, kKWCodecHead16}};
  // The two-byte length allows at most 65535 bytes. UTF-16 text needs an even number, so 65534 is
  // its limit. In the second case 32766 letters take 65532 bytes and the pair would need 4 more,
  // giving 65536, so it is dropped whole although one half would fit. The last case fits exactly
  // and is not cut.
  struct Case {
    bool unicode;
    std::u16string text;
    size_t expectBytes;
  } cases[] = {
      {true, std::u16string(40000, u'a'), 65534},
      // a surrogate pair across the limit goes whole
      {true, std::u16string(32766, u'a') + u"\U0001F600", 65532},
      {false, std::u16string(40000, u'\u00E9'), 65534},  // two bytes each in UTF-8
      {false, std::u16string(65535, u'a'), 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectBytes);
    CKWComPtr<CCmdCodecBase> codec = MakeRecord(onlyText, c.unicode);
    CKWComPtr<IKWData> t = Tree();
    t->SetString("s", c.text.c_str());
    const Bytes bytes = Code(codec, t);
    ASSERT_EQ(2 + c.expectBytes, bytes.size());
    EXPECT_EQ(c.expectBytes, size_t(bytes[0]) << 8 | bytes[1]);
    CKWComPtr<IKWData> back;
    ASSERT_EQ(S_OK, codec->DecodeBuffer(bytes.data(), bytes.size(), &back));
    const std::u16string read = back->GetString("s").str();
    // What was read must be the beginning of the original text; the size checks above make sure it
    // is not shorter than it need be.
    EXPECT_EQ(c.text.substr(0, read.size()), read);
  }
}

TEST_F(CmdCodecTest, UnknownTypesAndAMissingStringSideMakeTheLayoutUnusable) {
  CKWComPtr<IKWData> t = Tree();
  // Each layout has a type code the codec does not accept for that kind of field. The layout is at
  // fault, not the data, so coding and decoding both refuse.
  for (const std::vector<LayoutField>& layout :
       {std::vector<LayoutField>{{"n", KWCodecFieldKind::Number, 4}},
        std::vector<LayoutField>{{"s", KWCodecFieldKind::String, 1}}}) {
    CKWComPtr<CCmdCodecBase> codec = MakeRecord(layout);
    Code(codec, t, E_INVALIDARG);
    const Bytes some = {0, 0, 0, 0};
    CKWComPtr<IKWData> back;
    EXPECT_EQ(E_INVALIDARG, codec->DecodeBuffer(some.data(), some.size(), &back));
  }

  CKWObject<CNumbersOnlyRecord>* numbers = nullptr;
  ASSERT_EQ(S_OK, CKWObject<CNumbersOnlyRecord>::Create(&numbers));
  CKWComPtr<CCmdCodecBase> holder;
  holder.Attach(numbers);
  Code(holder, t, E_NOINTERFACE);
}

class OpReportServiceTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    ASSERT_EQ(S_OK, KWCreateOpReportService(&service_));
    // The recorder is a second interface of the same service object, so it shows what that very
    // service has kept.
    recorder_ = service_.As<IKWOpReportRecorder>();
    ASSERT_TRUE(recorder_);
  }
  void TearDown() override {
    // Both references are dropped before the base TearDown, so the test holds none to the service
    // while the fixture shuts down.
    recorder_ = nullptr;
    service_ = nullptr;
    KWClientFixture::TearDown();
  }

  CKWComPtr<IKWOpReportService> service_;
  CKWComPtr<IKWOpReportRecorder> recorder_;
};

TEST_F(OpReportServiceTest, KeepsTheKindTheBytesTheLayoutAndTheFieldsReadBack) {
  CTestRecord* raw = nullptr;
  CKWComPtr<CCmdCodecBase> codec = MakeRecord(kLayout, true, &raw);
  CKWComPtr<IKWData> t = Tree();
  t->SetByte("b", 3);
  t->SetDWord("w", 404);
  t->SetString("s", u"id:url");
  ASSERT_EQ(S_OK, service_->Report(168, t, codec));
  EXPECT_EQ(168u, raw->toldKind);

  ASSERT_EQ(1u, recorder_->GetReportCount());
  KWOpReportRecord r;
  ASSERT_TRUE(recorder_->GetReport(0, &r));
  EXPECT_EQ(168u, r.kind);
  // Coding the same tree again must give the recorded bytes, which ties the record to the codec
  // and not to a second way of writing fields.
  EXPECT_EQ(Code(codec, t), r.bytes);
  ASSERT_EQ(3u, r.fields.size());
  EXPECT_EQ("b", r.fields[0].key);
  EXPECT_EQ(KWCodecFieldKind::String, r.fields[2].kind);
  EXPECT_TRUE(r.unicode);
  ASSERT_TRUE(r.decoded);
  EXPECT_TRUE(Util::Data::Equal(t, r.decoded));
  EXPECT_TRUE(client().HasLogLine("kind=168 b=3 w=404 s=\"id:url\""));

  // A reader's copy is its own.
  r.decoded->SetDWord("w", 1);
  KWOpReportRecord again;
  ASSERT_TRUE(recorder_->GetReport(0, &again));
  EXPECT_EQ(404u, again.decoded->GetDWord("w"));
  EXPECT_FALSE(recorder_->GetReport(1, &again));
}

TEST_F(OpReportServiceTest, RefusedRecordsAreNotKept) {
  CKWComPtr<CCmdCodecBase> codec = MakeRecord();
  CKWComPtr<IKWData> t = Tree();
  EXPECT_EQ(E_INVALIDARG, service_->Report(168, nullptr, codec));
  EXPECT_EQ(E_INVALIDARG, service_->Report(168, t, nullptr));
  CKWComPtr<CCmdCodecBase> broken = MakeRecord({{"n", KWCodecFieldKind::Number, 9}});
  // A codec whose layout is unusable makes Report return the codec's error, and the count below
  // shows that no half-made record was added.
  EXPECT_EQ(E_INVALIDARG, service_->Report(168, t, broken));
  EXPECT_EQ(0u, recorder_->GetReportCount());
}

TEST_F(OpReportServiceTest, KeepsTheLatestRecordsOnly) {
  CKWComPtr<CCmdCodecBase> codec = MakeRecord();
  CKWComPtr<IKWData> t = Tree();
  // Sends five reports more than are kept, with w counting up from 0. Those with w from 0 to 4
  // fall out, so index 0, the oldest one left, must read 5.
  for (DWORD i = 0; i < kKWOpReportKeep + 5; ++i) {
    t->SetDWord("w", i);
    ASSERT_EQ(S_OK, service_->Report(1, t, codec));
  }
  ASSERT_EQ(kKWOpReportKeep, recorder_->GetReportCount());
  KWOpReportRecord first;
  ASSERT_TRUE(recorder_->GetReport(0, &first));
  EXPECT_EQ(5u, first.decoded->GetDWord("w"));
  recorder_->ClearReports();
  EXPECT_EQ(0u, recorder_->GetReportCount());
}

}  // namespace
