/*
 * Follows an operation error from the calling functions to the report service and checks the
 * record that arrives there. The free functions and CKWDataReport::ReportOpError hand over a data
 * object and a codec, and the service is found by its id at the time of the call. The tests read
 * the records back through the recorder interface, replace the service with a scripted one or
 * unregister it. A shared count of live module objects, taken relative to a baseline, shows
 * whether the codec was released.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/services/IKWOpReportService.h"
#include "core/reports/DataReport.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleObjects.h"
#include "core/reports/OpErrorReport.h"
#include "testing/client/KWClientFixture.h"

namespace {

using Bytes = std::vector<BYTE>;

class OpErrorReportTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    client().WatchCounter("module objects", KWModuleObjects());
    // Taken after the base fixture is up, so objects that already live at that point don't count
    // as leaks of the test.
    baseline_ = KWModuleObjects().live.load();
  }

  long LiveModuleObjects() const { return KWModuleObjects().live.load() - baseline_; }

  std::vector<KWOpReportRecord> Taken() {
    CKWComPtr<IKWOpReportRecorder> recorder;
    // Asks for the recorder interface under the same service id that reports are sent to, so it
    // works only while that service is registered and offers the interface.
    EXPECT_TRUE(CoreGetService(SID_KWOpReportService, &recorder));
    std::vector<KWOpReportRecord> records;
    // A fatal assertion can't be used in a function that returns a value, so the failed
    // expectation above is followed by an empty list instead of a null call.
    if (!recorder) return records;
    for (size_t i = 0; i < recorder->GetReportCount(); ++i) {
      records.emplace_back();
      recorder->GetReport(i, &records.back());
    }
    return records;
  }

 private:
  long baseline_ = 0;
};

TEST_F(OpErrorReportTest, RecordGoesToTheServiceAsKind168InTheDeclaredOrder) {
  // The argument order isn't the record order: the fifth and sixth arguments open the record as
  // dwReserved1 and dwReserved2. Their bytes all differ, so a swapped field or reversed byte order
  // would be visible.
  ReportCollectOpError(9, 2, 500001, CKWStringW(u"\u4E2D:x"), 0x01020304, 0x05060708, 502, 0x0A0B0C0D);

  const std::vector<KWOpReportRecord> records = Taken();
  ASSERT_EQ(1u, records.size());
  const KWOpReportRecord& r = records[0];
  EXPECT_EQ(168u, r.kind);
  EXPECT_TRUE(r.unicode);

  struct Field {
    const char* key;
    KWCodecFieldKind kind;
    BYTE type;
  } expected[] = {
      {"dwReserved1", KWCodecFieldKind::Number, 6}, {"dwReserved2", KWCodecFieldKind::Number, 6},
      {"cOpType", KWCodecFieldKind::Number, 2},     {"cErrType", KWCodecFieldKind::Number, 2},
      {"dwErrCode", KWCodecFieldKind::Number, 6},   {"sErrDesc", KWCodecFieldKind::String, 2},
      {"dwReserved3", KWCodecFieldKind::Number, 6}, {"dwReserved4", KWCodecFieldKind::Number, 6},
  };
  // Fatal, because the loop indexes the expected array with the record's own field count.
  ASSERT_EQ(std::size(expected), r.fields.size());
  for (size_t i = 0; i < r.fields.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].key, r.fields[i].key);
    // The type alone wouldn't be enough: 2 appears on the one-byte numbers as well as on the
    // string.
    EXPECT_EQ(expected[i].kind, r.fields[i].kind);
    EXPECT_EQ(expected[i].type, r.fields[i].type);
  }

  // Numbers are written with the high byte first, so 500001, which is 0x0007A121, gives 00 07 A1
  // 21. The string mixes both orders: its two-byte length is high byte first, while its characters
  // are low byte first, so U+4E2D gives 2D 4E. Three characters take 6 bytes.
  const Bytes bytes = {
      0x01, 0x02, 0x03, 0x04,                             // dwReserved1
      0x05, 0x06, 0x07, 0x08,                             // dwReserved2
      0x09,                                               // cOpType
      0x02,                                               // cErrType
      0x00, 0x07, 0xA1, 0x21,                             // dwErrCode 500001
      0x00, 0x06, 0x2D, 0x4E, 0x3A, 0x00, 0x78, 0x00,     // sErrDesc, UTF-16LE with its byte length
      0x00, 0x00, 0x01, 0xF6,                             // dwReserved3 502
      0x0A, 0x0B, 0x0C, 0x0D,                             // dwReserved4
  };
  EXPECT_EQ(bytes, r.bytes);

  ASSERT_TRUE(r.decoded);
  EXPECT_EQ(KWDataKind::Byte, r.decoded->GetKind("cOpType"));
  EXPECT_EQ(KWDataKind::Byte, r.decoded->GetKind("cErrType"));
  EXPECT_EQ(KWDataKind::DWord, r.decoded->GetKind("dwErrCode"));
  EXPECT_EQ(9u, r.decoded->GetByte("cOpType"));
  EXPECT_EQ(500001u, r.decoded->GetDWord("dwErrCode"));
  EXPECT_EQ(CKWStringW(u"\u4E2D:x"), r.decoded->GetString("sErrDesc"));
  EXPECT_EQ(502u, r.decoded->GetDWord("dwReserved3"));
}

TEST_F(OpErrorReportTest, EmptyDescriptionStillCarriesTheStringField) {
  // The last four arguments are left to their defaults, which show up below as zero bytes in the
  // first two and last two fields.
  ReportCollectOpError(2, 2, 500001, CKWStringW());

  const std::vector<KWOpReportRecord> records = Taken();
  ASSERT_EQ(1u, records.size());
  const Bytes bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x02, 0x00, 0x07, 0xA1, 0x21,
                       0x00, 0x00,  // the empty text: its length head alone
                       0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, records[0].bytes);
  ASSERT_TRUE(records[0].decoded);
  EXPECT_TRUE(records[0].decoded->HasField("sErrDesc"));
}

TEST_F(OpErrorReportTest, PersonalAndGroupEntriesSendTheSameRecord) {
  ReportCollectOpError(7, 1, 404, CKWStringW(u"cid:http://a/b"), 0, 0, 404, 0);
  ReportGroupOpError(7, 1, 404, CKWStringW(u"cid:http://a/b"), 0, 0, 404, 0);

  const std::vector<KWOpReportRecord> records = Taken();
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(168u, records[1].kind);
  // Compares raw bytes, so the group entry may not mark its origin anywhere in the record.
  EXPECT_EQ(records[0].bytes, records[1].bytes);
}

// A service that answers as scripted and looks at what it is handed.
class CScriptedReportService : public IKWOpReportService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWOpReportService)
  KW_END_INTERFACE_MAP()

  explicit CScriptedReportService(HRESULT answer) : answer_(answer) {}

  // Notes what it needs and keeps neither pointer. The string interface it asks for is held by a
  // local smart pointer that lets go on return, so this service can't be what keeps a codec alive.
  HRESULT Report(DWORD kind, IKWData* data, CCmdCodecBase* codec) override {
    ++calls;
    lastKind = kind;
    if (data) keys = data->GetCount();
    CKWComPtr<CDRStrCodecBase> strCodec;
    if (codec) hasStringSide = SUCCEEDED(codec->QueryInterface(KW_IID(CDRStrCodecBase),
                                                                reinterpret_cast<void**>(&strCodec)));
    return answer_;
  }

  int calls = 0;
  DWORD lastKind = 0;
  size_t keys = 0;
  bool hasStringSide = false;

 private:
  HRESULT answer_;
};

TEST_F(OpErrorReportTest, ReportOpErrorAnswersTheServiceResultAndFreesTheCodec) {
  CKWObject<CScriptedReportService>* service = nullptr;
  ASSERT_EQ(S_OK, CKWObject<CScriptedReportService>::Create(&service, E_ACCESSDENIED));
  CKWComPtr<IKWOpReportService> holder;
  holder.Attach(service);
  // Has to happen before the report, which looks the service up by this id. The plain pointer is
  // kept beside the holder to read the counters afterwards.
  client().Core()->RegisterService(SID_KWOpReportService, holder);

  EXPECT_EQ(E_ACCESSDENIED,
            CKWDataReport::GetInstance()->ReportOpError(5, 0, 1234, CKWStringW(u"x"), 0, 0, 0, 0));
  EXPECT_EQ(1, service->calls);
  EXPECT_EQ(168u, service->lastKind);
  EXPECT_EQ(8u, service->keys);
  EXPECT_TRUE(service->hasStringSide);
  EXPECT_EQ(0, LiveModuleObjects()) << "the codec outlived the report";
}

TEST_F(OpErrorReportTest, WithoutTheServiceNothingIsSentAndTheCallerGoesOn) {
  client().Core()->UnregisterService(SID_KWOpReportService);
  // The method tells its caller that the service is gone, with E_FAIL, while the free functions
  // are simply called and must return. The count below shows that no codec is left behind on this
  // path either.
  EXPECT_EQ(E_FAIL, CKWDataReport::GetInstance()->ReportOpError(3, 2, 500001, CKWStringW(), 0, 0, 0, 0));
  ReportCollectOpError(3, 2, 500001, CKWStringW());
  ReportGroupOpError(3, 2, 500001, CKWStringW());
  EXPECT_EQ(0, LiveModuleObjects());
}

TEST_F(OpErrorReportTest, CodecIsCreatedWithOneReferenceAndAnswersBothSides) {
  EXPECT_EQ(E_POINTER, CreateOpErrorReport(nullptr));
  CCmdCodecBase* codec = nullptr;
  ASSERT_EQ(S_OK, CreateOpErrorReport(&codec));
  ASSERT_NE(nullptr, codec);
  EXPECT_EQ(1, LiveModuleObjects());

  CDRStrCodecBase* strCodec = nullptr;
  // The reference count goes 1, 2 with this interface, 3 with the identity pointer below. The
  // releases then return to 1 while the codec is still held, and 0 at the end.
  ASSERT_EQ(S_OK, codec->QueryInterface(KW_IID(CDRStrCodecBase), reinterpret_cast<void**>(&strCodec)));
  IUnknown* identity = nullptr;
  ASSERT_EQ(S_OK, strCodec->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&identity)));
  // COM requires one IUnknown address per object, whichever interface is asked. Going through the
  // string side proves that both sides belong to one object.
  EXPECT_EQ(static_cast<IUnknown*>(codec), identity);
  identity->Release();
  EXPECT_EQ(1u, strCodec->Release());
  EXPECT_EQ(0u, codec->Release());
  EXPECT_EQ(0, LiveModuleObjects());
}

}  // namespace
