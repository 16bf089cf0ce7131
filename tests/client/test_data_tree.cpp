/*
 * Tests the in-memory data objects: keyed trees, arrays, byte buffers and the helper functions
 * that work on them. Trees and arrays hold tagged values, and containers stored in them are shared
 * by reference count, so many tests write through one pointer and read through another to tell
 * sharing from copying. Clone, CopyFrom and CopyKWDataField are expected to cut that sharing,
 * while SetData and AddData keep it. The common fixture compares the count of live client objects
 * around each test, so an unbalanced reference, or a loop of containers, shows up as a leak.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"

namespace {

constexpr GUID kGuidA = KWGuidLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
// Differs from kGuidA so that a stored GUID and a caller's default cannot be confused.
constexpr GUID kGuidB = KWGuidLiteral("11111111-2222-3333-4444-555555555555");

// Has an interface ID of its own, because GetInterface asks the stored object for an interface by
// ID.
struct ITestThing : IUnknown {
  KW_DECLARE_IID("7C0DE000-0000-4000-8000-000000000001");
  virtual int Id() = 0;

 protected:
  // Protected and not virtual, so nobody can delete the object through the interface. Its life
  // ends through Release.
  ~ITestThing() = default;
};

class CTestThing : public ITestThing, public CKWObjectRoot {
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITestThing)
  KW_END_INTERFACE_MAP()

 public:
  int Id() override { return 7; }
};

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> t;
  EXPECT_EQ(S_OK, Util::Data::CreateKWData(&t));
  return t;
}

CKWComPtr<IKWArray> NewArray() {
  CKWComPtr<IKWArray> a;
  EXPECT_EQ(S_OK, Util::Data::CreateKWArray(&a));
  return a;
}

// Passes the string's size along, so zero bytes inside the text become part of the buffer.
CKWComPtr<IKWBuffer> NewBuffer(const std::string& bytes) {
  CKWComPtr<IKWBuffer> b;
  EXPECT_EQ(S_OK, Util::Data::CreateKWBuffer(bytes.data(), bytes.size(), &b));
  return b;
}

// Builds the string by length, so zero bytes do not end it. The buffer must not be null.
std::string BufferBytes(IKWBuffer* b) {
  return std::string(reinterpret_cast<const char*>(b->GetData()), b->GetSize());
}

// Reads the count by raising it and returning what Release reports. With three holders it goes to
// 4 and back, and the result is 3.
ULONG RefCount(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

// Every test here checks that the objects it made are gone again at the end.
class DataObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { live_ = KWClientObjects().live.load(); }
  // Runs after the test body has ended and its local smart pointers have let go, so whatever is
  // still counted is a real leak.
  void TearDown() override { EXPECT_EQ(live_, KWClientObjects().live.load()) << "client objects leaked"; }

 private:
  long live_ = 0;
};

using DataTreeTest = DataObjectsTest;
using DataArrayTest = DataObjectsTest;
using DataBufferTest = DataObjectsTest;
using DataUtilTest = DataObjectsTest;

TEST_F(DataTreeTest, KeysKeepInsertionOrderAcrossReplaceAndRemove) {
  CKWComPtr<IKWData> t = NewTree();
  // The keys are deliberately not in alphabetical order, so a tree that listed them sorted would
  // fail.
  for (const char* k : {"zeta", "alpha", "mid", "beta"}) ASSERT_EQ(S_OK, t->SetDWord(k, 1));
  ASSERT_EQ(S_OK, t->SetString("alpha", u"now a string"));  // replacing keeps the place
  ASSERT_EQ(S_OK, t->Remove("mid"));
  ASSERT_EQ(S_OK, t->SetInt("mid", 3));  // a removed key comes back at the end
  std::vector<std::string> keys;
  for (size_t i = 0; i < t->GetCount(); ++i) keys.push_back(t->GetKeyAt(i));
  EXPECT_EQ((std::vector<std::string>{"zeta", "alpha", "beta", "mid"}), keys);
  EXPECT_EQ(KWDataKind::String, t->GetKind("alpha"));
  EXPECT_EQ(3, t->GetInt("mid"));
  EXPECT_EQ(1u, t->GetDWord("beta"));  // the index still finds keys after the removal shifted them
  // Index 4 is one past the last key and gives an empty string instead of an error.
  EXPECT_EQ("", t->GetKeyAt(4));
  // S_FALSE is a success code, so code that tests with SUCCEEDED treats removing a missing key as
  // fine.
  EXPECT_EQ(S_FALSE, t->Remove("mid-not-there"));
}

TEST_F(DataTreeTest, MissingKeysGiveTheCallersDefault) {
  CKWComPtr<IKWData> t = NewTree();
  EXPECT_FALSE(t->HasField("x"));
  EXPECT_EQ(KWDataKind::None, t->GetKind("x"));
  // The out-pointer may be null, which turns the call into a plain test for presence.
  EXPECT_FALSE(t->GetValue("x", nullptr));
  EXPECT_EQ(42u, t->GetDWord("x", 42));
  EXPECT_EQ(-5, t->GetInt("x", -5));
  // The default needs more than 32 bits, so a getter that narrowed it on the way through would be
  // caught.
  EXPECT_EQ(0x7FFFFFFFFFFFFFFFull, t->GetTime64("x", 0x7FFFFFFFFFFFFFFFull));
  EXPECT_EQ(9u, t->GetUin64("x", 9));
  EXPECT_EQ(2.5, t->GetDouble("x", 2.5));
  EXPECT_TRUE(t->GetBool("x", true));
  EXPECT_EQ(0xAB, t->GetByte("x", 0xAB));
  EXPECT_EQ(u"dflt", t->GetString("x", u"dflt").str());
  EXPECT_EQ(u"", t->GetString("x").str());
  EXPECT_EQ(kGuidA, t->GetGuid("x", kGuidA));
  // A null key is read like a missing one. Writing with a null key is refused instead, as
  // RawValuesAreStoredAtTheirKindsWidth shows.
  EXPECT_EQ(0u, t->GetDWord(nullptr, 0));
}

// One value of every kind, and what each family of getters must answer for it.
TEST_F(DataTreeTest, GettersOfAnotherFamilyGiveTheDefault) {
  CKWComPtr<IKWData> sub = NewTree();
  CKWComPtr<IKWArray> arr = NewArray();
  CKWComPtr<IKWBuffer> buf = NewBuffer("xy");
  CKWComPtr<ITestThing> thing;
  ASSERT_EQ(S_OK, KWCreateObject<CTestThing>(&thing));

  // DWord stands for the whole integer family here. How the integer kinds read as one another is
  // the subject of the next test.
  const std::vector<KWValue> values = {
      KWValue::FromDWord(5),          KWValue::FromDouble(0.25),   KWValue::FromString(CKWStringW(u"s")),
      KWValue::FromGuid(kGuidB),      KWValue::FromBuffer(buf),    KWValue::FromData(sub),
      KWValue::FromArray(arr),        KWValue::FromInterface(thing),
  };
  for (const KWValue& v : values) {
    SCOPED_TRACE(static_cast<int>(v.kind));
    CKWComPtr<IKWData> t = NewTree();
    ASSERT_EQ(S_OK, t->SetValue("k", v));
    EXPECT_EQ(v.kind, t->GetKind("k"));
    // Only the DWord row answers 5. A string or a double is not converted to a number, so the
    // other rows give back the default 77.
    EXPECT_EQ(v.IsInteger() ? 5u : 77u, t->GetDWord("k", 77));
    EXPECT_EQ(v.IsInteger() ? 5u : 77u, t->GetTime64("k", 77));
    EXPECT_EQ(v.IsInteger(), t->GetBool("k", false));
    EXPECT_EQ(v.kind == KWDataKind::Double ? 0.25 : -1.0, t->GetDouble("k", -1.0));
    EXPECT_EQ(v.kind == KWDataKind::String ? u"s" : u"def", t->GetString("k", u"def").str());
    EXPECT_EQ(v.kind == KWDataKind::Guid ? kGuidB : kGuidA, t->GetGuid("k", kGuidA));

    CKWComPtr<IKWBuffer> gotBuf;
    EXPECT_EQ(v.kind == KWDataKind::Buffer ? S_OK : E_FAIL, t->GetBuffer("k", &gotBuf));
    // On a mismatch the pointer must stay null. On a match it is the stored object itself, not a
    // copy.
    EXPECT_EQ(v.kind == KWDataKind::Buffer ? buf.get() : nullptr, gotBuf.get());
    CKWComPtr<IKWData> gotData;
    EXPECT_EQ(v.kind == KWDataKind::Data ? S_OK : E_FAIL, t->GetData("k", &gotData));
    EXPECT_EQ(v.kind == KWDataKind::Data ? sub.get() : nullptr, gotData.get());
    CKWComPtr<IKWArray> gotArr;
    EXPECT_EQ(v.kind == KWDataKind::Array ? S_OK : E_FAIL, t->GetArray("k", &gotArr));
    EXPECT_EQ(v.kind == KWDataKind::Array ? arr.get() : nullptr, gotArr.get());
    CKWComPtr<ITestThing> gotThing;
    EXPECT_EQ(v.kind == KWDataKind::Interface ? S_OK : E_FAIL,
              t->GetInterface("k", KW_IID(ITestThing), reinterpret_cast<void**>(&gotThing)));
    // The same pointer comes back, so the object was queried for its interface and not wrapped.
    EXPECT_EQ(v.kind == KWDataKind::Interface ? thing.get() : nullptr, gotThing.get());
  }
}

TEST_F(DataTreeTest, IntegerKindsReadAsOneAnother) {
  struct Case {
    const char* name;
    KWValue v;
    DWORD dw;
    int32_t i;
    uint64_t u64;
    BYTE b;
    bool flag;
  };
  // Narrow reads keep the low bits: 0x100000005 reads as 5, and 0x80000000 as the byte 0. Wide
  // reads extend by the stored kind, so Int -1 becomes sixty-four one bits while DWord 0x80000000
  // stays positive. Bool looks at all 64 bits, which is why 0x100000000 is true although its DWord
  // reading is 0.
  const Case cases[] = {
      {"dword high bit", KWValue::FromDWord(0x80000000u), 0x80000000u, std::numeric_limits<int32_t>::min(),
       0x80000000ull, 0, true},
      {"int minus one", KWValue::FromInt(-1), 0xFFFFFFFFu, -1, 0xFFFFFFFFFFFFFFFFull, 0xFF, true},
      {"time64 past 32 bits", KWValue::FromTime64(0x100000005ull), 5u, 5, 0x100000005ull, 5, true},
      {"time64 low half zero", KWValue::FromTime64(0x100000000ull), 0u, 0, 0x100000000ull, 0, true},
      {"uin64 max", KWValue::FromUin64(UINT64_MAX), 0xFFFFFFFFu, -1, UINT64_MAX, 0xFF, true},
      {"bool", KWValue::FromBool(true), 1u, 1, 1ull, 1, true},
      {"byte", KWValue::FromByte(200), 200u, 200, 200ull, 200, true},
      {"zero", KWValue::FromDWord(0), 0u, 0, 0ull, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWData> t = NewTree();
    ASSERT_EQ(S_OK, t->SetValue("k", c.v));
    EXPECT_EQ(c.v.kind, t->GetKind("k"));  // reading never changes the stored kind
    EXPECT_EQ(c.dw, t->GetDWord("k", 1234));
    EXPECT_EQ(c.i, t->GetInt("k", 1234));
    EXPECT_EQ(c.u64, t->GetTime64("k", 1234));
    EXPECT_EQ(c.u64, t->GetUin64("k", 1234));
    EXPECT_EQ(c.b, t->GetByte("k", 123));
    // The default is the opposite of the expected answer, so a getter that fell back to it would
    // fail.
    EXPECT_EQ(c.flag, t->GetBool("k", !c.flag));
    // Integers are not converted to Double, so the default comes back even though a number is
    // stored.
    EXPECT_EQ(-1.0, t->GetDouble("k", -1.0));
  }
}

TEST_F(DataTreeTest, RawValuesAreStoredAtTheirKindsWidth) {
  CKWComPtr<IKWData> t = NewTree();
  KWValue v;
  v.kind = KWDataKind::Int;
  // The low half is 0xFFFFFFFE, which is -2 as an Int. Storing must drop the upper junk and extend
  // the sign, so the 64-bit reading below is 0xFFFFFFFFFFFFFFFE and not the raw value.
  v.u = 0x00000001FFFFFFFEull;  // junk above 32 bits
  ASSERT_EQ(S_OK, t->SetValue("i", v));
  v.kind = KWDataKind::Bool;
  // Any nonzero Bool is stored as 1, so it reads as 1 through the integer getters too.
  v.u = 7;
  ASSERT_EQ(S_OK, t->SetValue("b", v));
  EXPECT_EQ(0xFFFFFFFFFFFFFFFEull, t->GetTime64("i"));
  EXPECT_EQ(1u, t->GetDWord("b"));

  KWValue none;
  EXPECT_EQ(E_INVALIDARG, t->SetValue("n", none));
  EXPECT_EQ(E_INVALIDARG, t->SetData("d", nullptr));
  EXPECT_EQ(E_INVALIDARG, t->SetArray("a", nullptr));
  EXPECT_EQ(E_INVALIDARG, t->SetBuffer("f", nullptr));
  EXPECT_EQ(E_INVALIDARG, t->SetInterface("u", nullptr));
  EXPECT_EQ(E_INVALIDARG, t->SetDWord(nullptr, 1));
  // Just "i" and "b" are present: none of the six refused writes left an entry behind.
  EXPECT_EQ(2u, t->GetCount());
}

TEST_F(DataTreeTest, SetDataStoresTheTreeItselfAndGetsAreCounted) {
  CKWComPtr<IKWData> root = NewTree();
  CKWComPtr<IKWData> sub = NewTree();
  ASSERT_EQ(S_OK, root->SetData("Content", sub));
  // Written after the tree was stored, and visible through root below, because SetData keeps a
  // reference and makes no copy.
  ASSERT_EQ(S_OK, sub->SetString("strContent", u"after"));
  CKWComPtr<IKWData> got;
  ASSERT_EQ(S_OK, root->GetData("Content", &got));
  EXPECT_EQ(sub.get(), got.get());
  EXPECT_EQ(u"after", got->GetString("strContent").str());
  EXPECT_EQ(3u, RefCount(sub));  // ours, the tree's, the one handed out

  // An address that is never dereferenced. It shows that a failed GetData overwrites the
  // out-pointer with null, so callers cannot go on with an old value.
  IKWData* stale = reinterpret_cast<IKWData*>(0x1);
  EXPECT_EQ(E_FAIL, root->GetData("missing", &stale));
  EXPECT_EQ(nullptr, stale);
  EXPECT_EQ(E_POINTER, root->GetData("Content", nullptr));
}

TEST_F(DataTreeTest, GetOrCreateMakesMissingOrForeignFieldsAndKeepsExistingOnes) {
  CKWComPtr<IKWData> t = NewTree();
  CKWComPtr<IKWData> first, again;
  ASSERT_EQ(S_OK, t->GetOrCreateData("Status", &first));
  ASSERT_EQ(S_OK, first->SetDWord("dwStatus", 3));
  ASSERT_EQ(S_OK, t->GetOrCreateData("Status", &again));
  EXPECT_EQ(first.get(), again.get());
  EXPECT_EQ(3u, again->GetDWord("dwStatus"));

  // The field exists but is a string. GetOrCreateArray replaces it with an empty array, so the
  // former value is lost without an error.
  ASSERT_EQ(S_OK, t->SetString("PicInfos", u"not an array"));
  CKWComPtr<IKWArray> arr, arrAgain;
  ASSERT_EQ(S_OK, t->GetOrCreateArray("PicInfos", &arr));
  EXPECT_EQ(0u, arr->GetCount());
  EXPECT_EQ(KWDataKind::Array, t->GetKind("PicInfos"));
  ASSERT_EQ(S_OK, t->GetOrCreateArray("PicInfos", &arrAgain));
  EXPECT_EQ(arr.get(), arrAgain.get());

  ASSERT_EQ(S_OK, t->SetDWord("Status", 1));
  CKWComPtr<IKWData> replaced;
  ASSERT_EQ(S_OK, t->GetOrCreateData("Status", &replaced));
  // first still holds the old tree, so its address cannot have been reused and the comparison does
  // prove that a new tree was made.
  EXPECT_NE(first.get(), replaced.get());
  EXPECT_EQ(0u, replaced->GetCount());
}

TEST_F(DataTreeTest, CloneIsDeepButSharesInterfaces) {
  CKWComPtr<ITestThing> thing;
  ASSERT_EQ(S_OK, KWCreateObject<CTestThing>(&thing));
  // The source holds each kind that is shared by reference count: a buffer, an interface, a tree,
  // an array, and a tree inside that array.
  CKWComPtr<IKWData> src = NewTree();
  ASSERT_EQ(S_OK, src->SetDWord("dwId", 1));
  ASSERT_EQ(S_OK, src->SetBytes("bufPicMd5", "\x01\x02", 2));
  ASSERT_EQ(S_OK, src->SetInterface("iMsgPack", thing));
  CKWComPtr<IKWData> content;
  ASSERT_EQ(S_OK, src->GetOrCreateData("Content", &content));
  ASSERT_EQ(S_OK, content->SetString("strContent", u"orig"));
  CKWComPtr<IKWArray> pics;
  ASSERT_EQ(S_OK, content->GetOrCreateArray("PicInfos", &pics));
  CKWComPtr<IKWData> pic;
  ASSERT_EQ(S_OK, pics->AddNewData(&pic));
  ASSERT_EQ(S_OK, pic->SetString("PicName", u"a.png"));

  CKWComPtr<IKWData> copy;
  ASSERT_EQ(S_OK, src->Clone(&copy));
  EXPECT_TRUE(Util::Data::Equal(src, copy));
  // The clone starts unmarked, although its source was written to.
  EXPECT_FALSE(copy->IsModified());

  // Change every counted part of the copy.
  CKWComPtr<IKWData> copyContent, copyPic;
  CKWComPtr<IKWArray> copyPics;
  CKWComPtr<IKWBuffer> copyBuf;
  ASSERT_EQ(S_OK, copy->GetData("Content", &copyContent));
  ASSERT_EQ(S_OK, copyContent->GetArray("PicInfos", &copyPics));
  ASSERT_EQ(S_OK, copyPics->GetData(0, &copyPic));
  ASSERT_EQ(S_OK, copy->GetBuffer("bufPicMd5", &copyBuf));
  // Equal has already shown the same content, so different addresses here mean real copies at each
  // level.
  EXPECT_NE(content.get(), copyContent.get());
  EXPECT_NE(pics.get(), copyPics.get());
  EXPECT_NE(pic.get(), copyPic.get());
  ASSERT_EQ(S_OK, copyContent->SetString("strContent", u"changed"));
  ASSERT_EQ(S_OK, copyPic->SetString("PicName", u"b.png"));
  ASSERT_EQ(S_OK, copyPics->AddString(u"extra"));
  // Writes straight into the bytes, past any setter. Had the two trees shared the buffer, the
  // source's first byte would no longer be 1.
  copyBuf->GetWritableData()[0] = 0xFF;

  EXPECT_EQ(u"orig", content->GetString("strContent").str());
  EXPECT_EQ(u"a.png", pic->GetString("PicName").str());
  EXPECT_EQ(1u, pics->GetCount());
  CKWComPtr<IKWBuffer> srcBuf;
  ASSERT_EQ(S_OK, src->GetBuffer("bufPicMd5", &srcBuf));
  EXPECT_EQ(0x01, srcBuf->GetData()[0]);

  CKWComPtr<ITestThing> shared;
  ASSERT_EQ(S_OK, copy->GetInterface("iMsgPack", KW_IID(ITestThing), reinterpret_cast<void**>(&shared)));
  // An interface value cannot be copied in general, so both trees refer to the same object.
  EXPECT_EQ(thing.get(), shared.get());
}

TEST_F(DataTreeTest, CopyFromReplacesContentWithADeepCopy) {
  CKWComPtr<IKWData> dst = NewTree();
  ASSERT_EQ(S_OK, dst->SetDWord("old", 1));
  CKWComPtr<IKWData> src = NewTree();
  CKWComPtr<IKWData> srcSub;
  ASSERT_EQ(S_OK, src->GetOrCreateData("Summary", &srcSub));
  ASSERT_EQ(S_OK, srcSub->SetString("strTitle", u"t"));
  ASSERT_EQ(S_OK, src->SetInt("nChatType", -1));
  // Clears the mark left by the write above, so that the check below sees the effect of CopyFrom
  // alone.
  dst->SetModified(false);

  ASSERT_EQ(S_OK, dst->CopyFrom(src));
  EXPECT_TRUE(dst->IsModified());
  EXPECT_FALSE(dst->HasField("old"));
  EXPECT_EQ("Summary", dst->GetKeyAt(0));
  EXPECT_EQ(-1, dst->GetInt("nChatType"));
  // Changes the source after the copy. A shared sub-tree would carry this text into dst.
  ASSERT_EQ(S_OK, srcSub->SetString("strTitle", u"changed"));
  CKWComPtr<IKWData> dstSub;
  ASSERT_EQ(S_OK, dst->GetData("Summary", &dstSub));
  EXPECT_EQ(u"t", dstSub->GetString("strTitle").str());

  // From one of its own sub-trees: the tree takes that sub-tree's content.
  ASSERT_EQ(S_OK, dst->CopyFrom(dstSub));
  EXPECT_EQ(1u, dst->GetCount());
  EXPECT_EQ(u"t", dst->GetString("strTitle").str());
  // Copying a tree onto itself must keep its content, so clearing the target first would be wrong.
  ASSERT_EQ(S_OK, dst->CopyFrom(dst));
  EXPECT_EQ(1u, dst->GetCount());
  EXPECT_EQ(E_FAIL, dst->CopyFrom(nullptr));
}

TEST_F(DataTreeTest, ChangeMarkFollowsWritesToThisTreeOnly) {
  CKWComPtr<IKWData> t = NewTree();
  EXPECT_FALSE(t->IsModified());
  CKWComPtr<IKWData> sub;
  ASSERT_EQ(S_OK, t->GetOrCreateData("Drafts", &sub));
  EXPECT_TRUE(t->IsModified());

  struct Write {
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing.
    void (*run)(IKWData*);
    bool marks;
  };
  // The mark follows a change that took place, not the call: removing a missing key, a refused
  // write and getting an existing sub-tree all leave it alone.
  const Write writes[] = {
      {"SetDWord", [](IKWData* d) { d->SetDWord("a", 1); }, true},
      {"SetString", [](IKWData* d) { d->SetString("s", u"x"); }, true},
      {"SetBytes", [](IKWData* d) { d->SetBytes("b", "1", 1); }, true},
      {"Remove existing", [](IKWData* d) { d->Remove("Drafts"); }, true},
      {"Remove missing", [](IKWData* d) { d->Remove("nope"); }, false},
      {"Clear", [](IKWData* d) { d->Clear(); }, true},
      {"refused write", [](IKWData* d) { d->SetData("x", nullptr); }, false},
      {"reads", [](IKWData* d) {
         d->GetDWord("Drafts");
         d->HasField("Drafts");
         CKWComPtr<IKWData> x;
         d->GetData("Drafts", &x);
       }, false},
      {"GetOrCreate existing", [](IKWData* d) {
         CKWComPtr<IKWData> x;
         d->GetOrCreateData("Drafts", &x);
       }, false},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.name);
    // Each row starts from its own tree, so removing or clearing "Drafts" in one row does not
    // affect the next.
    CKWComPtr<IKWData> d = NewTree();
    CKWComPtr<IKWData> drafts;
    ASSERT_EQ(S_OK, d->GetOrCreateData("Drafts", &drafts));
    // Creating "Drafts" has set the mark, so it is reset before the write under test.
    d->SetModified(false);
    w.run(d);
    EXPECT_EQ(w.marks, d->IsModified());
  }

  t->SetModified(false);
  ASSERT_EQ(S_OK, sub->SetString("strTitle", u"inner write"));
  // A write to a sub-tree does not mark its parent. Code that wants to know whether anything below
  // has changed must ask the sub-trees as well.
  EXPECT_FALSE(t->IsModified());
  EXPECT_TRUE(sub->IsModified());
  t->SetModified(true);
  EXPECT_TRUE(t->IsModified());
}

TEST_F(DataTreeTest, StoringATreeInsideItselfIsRefused) {
  // The containers hang together as root, child, arr. Storing one of them at or below itself would
  // make a loop whose reference counts never reach zero.
  CKWComPtr<IKWData> root = NewTree();
  CKWComPtr<IKWData> child;
  ASSERT_EQ(S_OK, root->GetOrCreateData("Drafts", &child));
  CKWComPtr<IKWArray> arr;
  ASSERT_EQ(S_OK, child->GetOrCreateArray("allImgList", &arr));

  EXPECT_EQ(E_INVALIDARG, root->SetData("self", root));
  EXPECT_EQ(E_INVALIDARG, child->SetData("originalUIAndTransData", root));
  EXPECT_EQ(E_INVALIDARG, arr->AddData(root));
  // An array is refused as its own element too, not just trees.
  EXPECT_EQ(E_INVALIDARG, arr->Add(KWValue::FromArray(arr)));
  CKWComPtr<IKWArray> outer = NewArray();
  // Allowed, because nothing below root leads to outer yet.
  ASSERT_EQ(S_OK, outer->AddData(root));
  // Would close the loop child, outer, root, child. The check has to look into the array being
  // stored, and not simply compare it with child.
  EXPECT_EQ(E_INVALIDARG, child->SetArray("loop", outer));
  // Sharing one sub-tree under two keys is no cycle.
  CKWComPtr<IKWData> other = NewTree();
  EXPECT_EQ(S_OK, other->SetData("a", child));
  EXPECT_EQ(S_OK, other->SetData("b", child));
  // The refused write must not leave an empty or half-made field behind.
  EXPECT_FALSE(child->HasField("originalUIAndTransData"));
}

TEST_F(DataArrayTest, ElementsAreAddedInsertedReplacedAndRemovedByIndex) {
  CKWComPtr<IKWArray> a = NewArray();
  ASSERT_EQ(S_OK, a->AddString(u"one"));
  ASSERT_EQ(S_OK, a->AddDWord(2));
  ASSERT_EQ(S_OK, a->AddTime64(0x7FFFFFFFFFFFFFFFull));
  // Moves the others up by one, giving zero, one, 2 and the time value. Index 4 then equals the
  // count, so the next insert appends.
  ASSERT_EQ(S_OK, a->InsertAt(0, KWValue::FromString(CKWStringW(u"zero"))));
  ASSERT_EQ(S_OK, a->InsertAt(4, KWValue::FromInt(-4)));  // at the end
  // With five elements, 5 is the last index an insert accepts, and 6 would leave a gap.
  EXPECT_EQ(E_INVALIDARG, a->InsertAt(6, KWValue::FromInt(0)));
  ASSERT_EQ(5u, a->GetCount());
  EXPECT_EQ(u"zero", a->GetString(0).str());
  EXPECT_EQ(u"one", a->GetString(1).str());
  EXPECT_EQ(2u, a->GetDWord(2));
  EXPECT_EQ(0x7FFFFFFFFFFFFFFFull, a->GetTime64(3));
  // The Int -4 read as a DWord keeps its bits, which are 0xFFFFFFFC.
  EXPECT_EQ(0xFFFFFFFCu, a->GetDWord(4));

  // Replaces a string by a number, so the element takes the kind of the new value and a string
  // read gives the default.
  ASSERT_EQ(S_OK, a->SetAt(1, KWValue::FromDWord(11)));
  EXPECT_EQ(KWDataKind::DWord, a->GetKind(1));
  EXPECT_EQ(u"d", a->GetString(1, u"d").str());
  // Unlike InsertAt, SetAt refuses an index equal to the count, because there is no element to
  // replace.
  EXPECT_EQ(E_INVALIDARG, a->SetAt(5, KWValue::FromDWord(0)));
  ASSERT_EQ(S_OK, a->RemoveAt(0));
  EXPECT_EQ(11u, a->GetDWord(0));
  // Four elements are left after the removal, so index 4 has just gone out of range.
  EXPECT_EQ(E_INVALIDARG, a->RemoveAt(4));
  EXPECT_EQ(4u, a->GetCount());

  EXPECT_EQ(KWDataKind::None, a->GetKind(99));
  // Reads past the end behave like reads of a missing key in a tree: they give the default and no
  // error.
  EXPECT_EQ(7u, a->GetDWord(99, 7));
  EXPECT_FALSE(a->GetValue(99, nullptr));
  CKWComPtr<IKWData> d;
  // Element 0 is a DWord, so a wrong kind and a bad index give the same E_FAIL.
  EXPECT_EQ(E_FAIL, a->GetData(0, &d));
  EXPECT_EQ(E_FAIL, a->GetData(99, &d));
  EXPECT_EQ(nullptr, d.get());
  a->Clear();
  EXPECT_EQ(0u, a->GetCount());
}

TEST_F(DataArrayTest, AddNewDataHandsOutTheStoredTree) {
  CKWComPtr<IKWArray> a = NewArray();
  CKWComPtr<IKWData> added;
  ASSERT_EQ(S_OK, a->AddNewData(&added));
  // Written after the tree was added. It reaches the array because AddNewData hands out the stored
  // tree itself.
  ASSERT_EQ(S_OK, added->SetString("strUrl", u"http://x/"));
  CKWComPtr<IKWData> got;
  ASSERT_EQ(S_OK, a->GetData(0, &got));
  EXPECT_EQ(added.get(), got.get());
  EXPECT_EQ(E_POINTER, a->AddNewData(nullptr));
  // The refused call with a null pointer must not leave an extra tree that nobody can reach.
  EXPECT_EQ(1u, a->GetCount());
}

TEST_F(DataArrayTest, CloneCopiesElementTrees) {
  CKWComPtr<IKWArray> a = NewArray();
  CKWComPtr<IKWData> e;
  ASSERT_EQ(S_OK, a->AddNewData(&e));
  ASSERT_EQ(S_OK, e->SetDWord("dwSize", 1));
  // An array inside the array, so that the clone is tested through both kinds of container.
  CKWComPtr<IKWArray> inner = NewArray();
  ASSERT_EQ(S_OK, inner->AddString(u"p"));
  ASSERT_EQ(S_OK, a->Add(KWValue::FromArray(inner)));

  CKWComPtr<IKWArray> c;
  ASSERT_EQ(S_OK, a->Clone(&c));
  CKWComPtr<IKWData> ce;
  CKWComPtr<IKWArray> cinner;
  ASSERT_EQ(S_OK, c->GetData(0, &ce));
  ASSERT_EQ(S_OK, c->GetArray(1, &cinner));
  ASSERT_EQ(S_OK, ce->SetDWord("dwSize", 2));
  ASSERT_EQ(S_OK, cinner->AddString(u"q"));
  // The writes to the cloned tree and the cloned inner array must not reach the originals.
  EXPECT_EQ(1u, e->GetDWord("dwSize"));
  EXPECT_EQ(1u, inner->GetCount());
}

TEST_F(DataBufferTest, BytesAreSetAppendedResizedAndCloned) {
  CKWComPtr<IKWBuffer> b;
  ASSERT_EQ(S_OK, Util::Data::CreateKWBuffer(&b));
  EXPECT_EQ(0u, b->GetSize());
  EXPECT_NE(nullptr, b->GetData());  // usable with memcpy even when empty

  ASSERT_EQ(S_OK, b->SetData("ab\0c", 4));
  ASSERT_EQ(S_OK, b->Append("de", 2));
  EXPECT_EQ(std::string("ab\0cde", 6), BufferBytes(b));
  // The source is the buffer's own storage, which may move when it grows from 6 to 12 bytes, so
  // the append must not read through the old address after that.
  ASSERT_EQ(S_OK, b->Append(b->GetData(), b->GetSize()));  // from its own bytes
  EXPECT_EQ(std::string("ab\0cdeab\0cde", 12), BufferBytes(b));
  // Takes bytes 6 to 8 of the buffer itself. These are "ab" and a zero byte, so the source has to
  // survive being replaced.
  ASSERT_EQ(S_OK, b->SetData(b->GetData() + 6, 3));
  EXPECT_EQ(std::string("ab\0", 3), BufferBytes(b));
  ASSERT_EQ(S_OK, b->Resize(5));
  // The two bytes gained by the resize are zero, and the first three are kept.
  EXPECT_EQ(std::string("ab\0\0\0", 5), BufferBytes(b));

  CKWComPtr<IKWBuffer> c;
  ASSERT_EQ(S_OK, b->Clone(&c));
  c->GetWritableData()[0] = 'Z';
  EXPECT_EQ('a', b->GetData()[0]);
  // Null is refused when a length goes with it. Null with length 0 is a valid way to empty the
  // buffer, as the last call shows.
  EXPECT_EQ(E_INVALIDARG, b->SetData(nullptr, 3));
  EXPECT_EQ(E_INVALIDARG, b->Append(nullptr, 1));
  ASSERT_EQ(S_OK, b->SetData(nullptr, 0));
  EXPECT_EQ(0u, b->GetSize());
}

TEST_F(DataUtilTest, HasFieldAndEqualDWordLookAtTheKey) {
  CKWComPtr<IKWData> t = NewTree();
  ASSERT_EQ(S_OK, t->SetDWord("dwStatus", 4));
  ASSERT_EQ(S_OK, t->SetInt("nChatType", -1));
  ASSERT_EQ(S_OK, t->SetString("strNum", u"4"));
  EXPECT_TRUE(Util::Data::HasField(t, "dwStatus"));
  EXPECT_FALSE(Util::Data::HasField(t, "dwMissing"));
  // A null tree simply has no fields, so callers need no check of their own.
  EXPECT_FALSE(Util::Data::HasField(nullptr, "dwStatus"));

  struct Case {
    const char* key;
    DWORD v;
    bool equal;
  };
  // The comparison uses the DWord reading, so Int -1 equals 0xFFFFFFFF. The string "4" is not
  // converted, and a missing key does not equal 0, so a caller can tell absent from zero.
  const Case cases[] = {
      {"dwStatus", 4, true},   {"dwStatus", 5, false},         {"nChatType", 0xFFFFFFFFu, true},
      {"strNum", 4, false},    {"dwMissing", 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.equal, Util::Data::EqualDWord(t, c.key, c.v)) << c.key << " " << c.v;
  EXPECT_FALSE(Util::Data::EqualDWord(nullptr, "dwStatus", 4));
}

TEST_F(DataUtilTest, CopyKWDataFieldCopiesDeepAndSkipsMissingSources) {
  CKWComPtr<IKWData> src = NewTree();
  CKWComPtr<IKWData> content;
  ASSERT_EQ(S_OK, src->GetOrCreateData("Content", &content));
  ASSERT_EQ(S_OK, content->SetString("strHtml", u"<p/>"));
  ASSERT_EQ(S_OK, src->SetTime64("u64LocalTime", 123));
  CKWComPtr<IKWData> dst = NewTree();
  ASSERT_EQ(S_OK, dst->SetDWord("keep", 9));

  // This form gives the copy another name in the target. The shorter form below keeps the key.
  EXPECT_TRUE(Util::Data::CopyKWDataField(src, "Content", dst, "originalContent"));
  EXPECT_TRUE(Util::Data::CopyKWDataField(src, dst, "u64LocalTime"));
  // Copying keeps the kind and does not settle for an integer of another width.
  EXPECT_EQ(KWDataKind::Time64, dst->GetKind("u64LocalTime"));
  EXPECT_EQ(123u, dst->GetTime64("u64LocalTime"));
  // Changes the source after the copy. The old text must remain in dst, since the field was copied
  // deep.
  ASSERT_EQ(S_OK, content->SetString("strHtml", u"changed"));
  CKWComPtr<IKWData> copied;
  ASSERT_EQ(S_OK, dst->GetData("originalContent", &copied));
  EXPECT_EQ(u"<p/>", copied->GetString("strHtml").str());

  dst->SetModified(false);
  // The target key exists but the source key does not. The call reports false and leaves the old
  // value and the change mark alone, so a missing source never deletes anything.
  EXPECT_FALSE(Util::Data::CopyKWDataField(src, "nothing", dst, "keep"));
  EXPECT_EQ(9u, dst->GetDWord("keep"));
  EXPECT_FALSE(dst->HasField("nothing"));
  EXPECT_FALSE(dst->IsModified());
  EXPECT_FALSE(Util::Data::CopyKWDataField(nullptr, "Content", dst, "x"));

  // Into a sub-tree of the source itself: a copy, so no cycle.
  EXPECT_TRUE(Util::Data::CopyKWDataField(src, "Content", content, "prior"));
  CKWComPtr<IKWData> prior;
  ASSERT_EQ(S_OK, content->GetData("prior", &prior));
  // The copy was taken after the text had changed, so it holds the newer text.
  EXPECT_EQ(u"changed", prior->GetString("strHtml").str());
}

TEST_F(DataUtilTest, GetKWDataStrReadsOnlyStrings) {
  CKWComPtr<IKWData> t = NewTree();
  ASSERT_EQ(S_OK, t->SetString("strTitle", u"note"));
  ASSERT_EQ(S_OK, t->SetDWord("dwId", 1));
  // Filled beforehand to show that a failed read leaves the caller's string as it was.
  CKWStringW out(u"untouched");
  EXPECT_FALSE(Util::Data::GetKWDataStr(t, "missing", out));
  EXPECT_FALSE(Util::Data::GetKWDataStr(t, "dwId", out));
  EXPECT_EQ(u"untouched", out.str());
  EXPECT_TRUE(Util::Data::GetKWDataStr(t, "strTitle", out));
  EXPECT_EQ(u"note", out.str());
}

TEST_F(DataUtilTest, EqualComparesKindsAndValuesDeeply) {
  // Builds a fresh tree with the same content on every call, so no two of them share an object and
  // Equal has to compare values.
  auto make = []() {
    CKWComPtr<IKWData> t = NewTree();
    t->SetDWord("dwId", 1);
    t->SetString("strTitle", u"x");
    // NaN differs from itself under ==, so Equal must treat two stored NaNs as the same for the
    // trees to match.
    t->SetDouble("ddLatitude", std::nan(""));
    t->SetBytes("bufPicMd5", "\0\1", 2);
    CKWComPtr<IKWArray> a;
    t->GetOrCreateArray("RelatedFiles", &a);
    a->AddString(u"/a");
    return t;
  };
  CKWComPtr<IKWData> a = make();
  CKWComPtr<IKWData> b = make();
  EXPECT_TRUE(Util::Data::Equal(a, b));

  // Same fields in another order are still equal.
  CKWComPtr<IKWData> reordered = NewTree();
  // Copies the keys from last to first. The index is unsigned, so it is tested before it is
  // lowered and the loop stops after 0.
  for (size_t i = a->GetCount(); i-- > 0;) {
    std::string key = a->GetKeyAt(i);
    ASSERT_TRUE(Util::Data::CopyKWDataField(a, reordered, key.c_str()));
  }
  EXPECT_TRUE(Util::Data::Equal(a, reordered));

  struct Change {
    const char* name;
    void (*run)(IKWData*);
  };
  // Each row changes one thing in an otherwise equal tree. DWord 1 and Time64 1 read alike through
  // the getters, yet they count as different because the kind is compared too.
  const Change changes[] = {
      {"same number, other kind", [](IKWData* t) { t->SetTime64("dwId", 1); }},
      {"string", [](IKWData* t) { t->SetString("strTitle", u"y"); }},
      {"buffer byte", [](IKWData* t) { t->SetBytes("bufPicMd5", "\0\2", 2); }},
      {"array element", [](IKWData* t) {
         // Changes an element inside the stored array, so the difference lies one container below
         // the root.
         CKWComPtr<IKWArray> arr;
         t->GetArray("RelatedFiles", &arr);
         arr->SetAt(0, KWValue::FromString(CKWStringW(u"/b")));
       }},
      {"extra key", [](IKWData* t) { t->SetBool("bExtra", false); }},
      {"missing key", [](IKWData* t) { t->Remove("strTitle"); }},
  };
  for (const Change& c : changes) {
    CKWComPtr<IKWData> changed = make();
    c.run(changed);
    EXPECT_FALSE(Util::Data::Equal(a, changed)) << c.name;
  }
  EXPECT_FALSE(Util::Data::Equal(a, nullptr));
}

}  // namespace
