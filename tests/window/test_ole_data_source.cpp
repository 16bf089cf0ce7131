// The data store behind a drag's data object: every medium kind copied out for a reader as the
// reader's own (a storage into a new temporary one), the caller's medium kept or copied by the
// release flag, refused kinds, a failed copy logged, and a drag from the list carried in it.
#include <gtest/gtest.h>

#include <cstring>

#include "client/pw/PWDragDrop.h"
#include "client/shell/KWGlobalMemory.h"
#include "items/base/CollectDragBuffer.h"
#include "testing/client/KWClientFixture.h"
#include "tests/window/ListWindowFixture.h"
#include "window/dragdrop/KWOleDataSource.h"

namespace {

// Puts media into the data object and reads them back, checking the content of each copy and who
// frees it. Medium builds a filled medium of one kind, Holds turns a medium back into text, and
// SharesNothing compares handles, so a copy can be told from the stored entry. Ownership is
// measured with the count of live global blocks, taken before a step and compared after it. The
// last fixture raises a drag on a real list window instead and reads the payload that the drag
// carries.
constexpr DWORD kFormat = 0xC123;

// Counts the references taken on it: the release owner of a medium.
class ReleaseOwner : public IUnknown, public CKWObjectRoot {
 public:
  // The empty map offers no stream interface, and the failed-copy test relies on that: asking this
  // object for IKWStream has to fail.
  KW_BEGIN_INTERFACE_MAP()
  KW_END_INTERFACE_MAP()
};

// The kinds are a bit mask, so one request may name several, as the lookup test does with stream
// and global memory.
KWFormatEtc Format(DWORD kinds) {
  KWFormatEtc f;
  f.cfFormat = kFormat;
  f.tymed = kinds;
  return f;
}

// No terminator is stored, so the block is as long as the text and BlockBytes can rebuild the text
// from the block's size. Whoever receives the block has to free it.
HGLOBAL Block(const std::string& bytes) {
  HGLOBAL block = Shell::Global::Alloc(kGMEM_MOVEABLE, bytes.size());
  std::memcpy(Shell::Global::Lock(block), bytes.data(), bytes.size());
  return block;
}

std::string BlockBytes(HGLOBAL block) {
  const char* p = static_cast<const char*>(Shell::Global::Lock(block));
  return p ? std::string(p, Shell::Global::Size(block)) : std::string();
}

CKWComPtr<IKWStream> StreamOf(const std::string& bytes) {
  CKWComPtr<IKWStream> stream;
  Shell::Ole::CreateStreamOnHGlobal(nullptr, &stream);
  // The write leaves the position behind the last byte, at 7 for "payload", and nothing rewinds
  // it. The data object must therefore copy the content wherever the position stands.
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  return stream;
}

std::string StreamBytes(IUnknown* unknown) {
  CKWComPtr<IKWStream> stream;
  // A null object or one that is no stream gives "?", which keeps it apart from an empty stream,
  // whose result is "".
  if (!unknown || FAILED(unknown->QueryInterface(KW_IID(IKWStream), reinterpret_cast<void**>(&stream)))) return "?";
  // One read of at most 64 bytes from the current position is enough for the 7-byte payload; a
  // longer one would be cut.
  std::string out(64, '\0');
  ULONG read = 0;
  stream->Read(out.data(), static_cast<ULONG>(out.size()), &read);
  out.resize(read);
  return out;
}

// A medium of the kind holding "payload" (a storage holds it in its stream "part").
KWStgMedium Medium(DWORD kind) {
  KWStgMedium m;
  m.tymed = kind;
  switch (kind) {
    // These kinds share the handle field. Even the GDI and metafile cases get a plain global
    // block, so that BlockBytes can read their copies.
    case kTYMED_HGLOBAL:
    case kTYMED_GDI:
    case kTYMED_ENHMF:
      m.hGlobal = Block("payload");
      break;
    case kTYMED_FILE: {
      const std::u16string name = u"C:\\payload.txt";
      // The name has 14 characters, so 15 are allocated and the copy below takes the terminator
      // along. The array belongs to the medium from here on.
      m.lpszFileName = new char16_t[name.size() + 1];
      std::memcpy(m.lpszFileName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
      break;
    }
    case kTYMED_ISTREAM:
      // Detach gives the only reference to the medium; releasing the medium releases the stream.
      m.pstm = StreamOf("payload").Detach();
      break;
    case kTYMED_ISTORAGE: {
      CKWComPtr<IKWStorage> storage;
      // Without a name the storage is a temporary one.
      Shell::Ole::StgCreateDocfile(nullptr, kSTGM_READWRITE, &storage);
      CKWComPtr<IKWStream> part;
      storage->CreateStream(u"part", &part);
      part->Write("payload", 7, nullptr);
      // A storage travels in the same pointer field as a stream, so tymed alone tells them apart
      // and Holds has to query for IKWStorage.
      m.pstm = storage.Detach();
      break;
    }
    default:
      break;
  }
  return m;
}

// What a copy holds, and whether it shares nothing with its source.
std::string Holds(const KWStgMedium& m) {
  switch (m.tymed) {
    case kTYMED_HGLOBAL:
    case kTYMED_GDI:
    case kTYMED_ENHMF:
      return BlockBytes(m.hGlobal);
    case kTYMED_FILE:
      return m.lpszFileName ? CKWStringW(m.lpszFileName).ToUtf8() : "";
    case kTYMED_ISTREAM:
      return StreamBytes(m.pstm);
    case kTYMED_ISTORAGE: {
      CKWComPtr<IKWStorage> storage;
      CKWComPtr<IKWStream> part;
      // The checks run left to right, so the stream is opened only once the storage has been
      // obtained.
      if (!m.pstm || FAILED(m.pstm->QueryInterface(KW_IID(IKWStorage), reinterpret_cast<void**>(&storage))) ||
          FAILED(storage->OpenStream(u"part", &part)))
        return "?";
      return StreamBytes(part);
    }
    default:
      return "?";
  }
}

bool SharesNothing(const KWStgMedium& a, const KWStgMedium& b) {
  // A field that is null in the first medium passes, because a kind fills only its own field. Two
  // empty media would pass too, which is why the content is checked with Holds as well.
  return (!a.hGlobal || a.hGlobal != b.hGlobal) && (!a.lpszFileName || a.lpszFileName != b.lpszFileName) &&
         (!a.pstm || a.pstm != b.pstm);
}

class OleDataSourceTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // A fatal failure here keeps the test body from running, so the tests use data_ without a
    // check.
    ASSERT_EQ(CKWOleDataSource::CreateInstance(&data_), S_OK);
  }
  void TearDown() override {
    // The data object has to go while the client it was created under is still up.
    data_ = nullptr;
    KWClientFixture::TearDown();
  }
  CKWComPtr<IKWDataObject> data_;
};

TEST_F(OleDataSourceTest, EveryMediumKindIsCopiedOutAsTheReadersOwn) {
  struct Case {
    const char* name;
    DWORD kind;
    std::string holds;
  } cases[] = {
      {"global memory", kTYMED_HGLOBAL, "payload"},
      {"file", kTYMED_FILE, "C:\\payload.txt"},
      {"stream", kTYMED_ISTREAM, "payload"},
      {"storage, copied into a temporary one", kTYMED_ISTORAGE, "payload"},
      {"GDI object", kTYMED_GDI, "payload"},
      {"enhanced metafile", kTYMED_ENHMF, "payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted before the data object and its medium exist, so a block that either leaves behind
    // shows up at the end of the case.
    const size_t live = Shell::Global::LiveCount();
    {
      CKWComPtr<IKWDataObject> data;
      ASSERT_EQ(CKWOleDataSource::CreateInstance(&data), S_OK);
      KWFormatEtc format = Format(c.kind);
      KWStgMedium stored = Medium(c.kind);
      // TRUE hands the medium over, so it is not released here. What stays in stored are bare
      // handle values, used only for the comparison below.
      ASSERT_EQ(data->SetData(&format, &stored, TRUE), S_OK);
      // Twice: the entry itself is never handed out.
      for (int read = 0; read < 2; ++read) {
        KWStgMedium copy;
        ASSERT_EQ(data->GetData(&format, &copy), S_OK);
        EXPECT_EQ(copy.tymed, c.kind);
        EXPECT_EQ(Holds(copy), c.holds);
        EXPECT_TRUE(SharesNothing(copy, stored));
        // With no release owner, ReleaseStgMedium frees the copy itself.
        EXPECT_EQ(copy.pUnkForRelease, nullptr);
        Shell::Ole::ReleaseStgMedium(&copy);
      }
    }
    // What the data object owned went with it.
    EXPECT_EQ(Shell::Global::LiveCount(), live);
  }
  EXPECT_FALSE(client().HasLogLine("GetData ERROR"));
}

TEST_F(OleDataSourceTest, TheReleaseFlagDecidesWhetherTheCallersMediumIsTakenOrCopied) {
  const size_t live = Shell::Global::LiveCount();
  KWFormatEtc format = Format(kTYMED_HGLOBAL);
  KWStgMedium kept = Medium(kTYMED_HGLOBAL);
  ASSERT_EQ(data_->SetData(&format, &kept, FALSE), S_OK);
  KWStgMedium taken = Medium(kTYMED_HGLOBAL);
  KWFormatEtc other = format;
  // A second format keeps this entry from replacing the first one.
  other.cfFormat = kFormat + 1;
  ASSERT_EQ(data_->SetData(&other, &taken, TRUE), S_OK);
  // This frees the object's private copy of kept and the block of taken. Only kept is left, hence
  // live + 1; a leaked copy would make it live + 2.
  data_ = nullptr;
  // The caller's own block outlives the data object; the one it handed over went with it.
  EXPECT_EQ(Shell::Global::LiveCount(), live + 1);
  EXPECT_EQ(BlockBytes(kept.hGlobal), "payload");
  Shell::Ole::ReleaseStgMedium(&kept);
  EXPECT_EQ(Shell::Global::LiveCount(), live);
}

TEST_F(OleDataSourceTest, ACopyOfAnOwnedMediumLeavesTheOwnerAloneAndIsFreedByItsReader) {
  CKWObject<ReleaseOwner>* raw = nullptr;
  ASSERT_EQ(CKWObject<ReleaseOwner>::Create(&raw), S_OK);
  CKWComPtr<IUnknown> owner;
  // Attach takes over the creation reference without adding one. The counts of 2 and 1 below
  // depend on it.
  owner.Attach(static_cast<IUnknown*>(raw));
  const size_t live = Shell::Global::LiveCount();
  KWFormatEtc format = Format(kTYMED_HGLOBAL);
  KWStgMedium stored = Medium(kTYMED_HGLOBAL);
  owner->AddRef();  // the medium's reference, which the data object releases
  stored.pUnkForRelease = owner.get();
  ASSERT_EQ(data_->SetData(&format, &stored, TRUE), S_OK);
  KWStgMedium copy;
  ASSERT_EQ(data_->GetData(&format, &copy), S_OK);
  EXPECT_EQ(copy.pUnkForRelease, nullptr);
  Shell::Ole::ReleaseStgMedium(&copy);
  // The copy's block is gone; the stored one is the owner's to free.
  EXPECT_EQ(Shell::Global::LiveCount(), live + 1);
  // The pair only reads the count: AddRef raises it from 2 to 3 and Release returns 2, one
  // reference held here and one by the stored medium. After the data object is gone the same pair
  // returns 1.
  owner->AddRef();
  EXPECT_EQ(owner->Release(), 2u);
  data_ = nullptr;
  owner->AddRef();
  EXPECT_EQ(owner->Release(), 1u);
  // Releasing a medium that has an owner only releases the owner, and this owner frees nothing, so
  // the block is freed by hand.
  Shell::Global::Free(stored.hGlobal);
}

TEST_F(OleDataSourceTest, KindsItCannotCopyAreRefusedAndAFailedCopyIsLogged) {
  KWFormatEtc format = Format(kTYMED_ISTREAM);
  // A medium that names no kind, or one it does not know, cannot be taken as a copy.
  for (DWORD kind : {static_cast<DWORD>(kTYMED_NULL), 128u}) {
    KWStgMedium odd;
    odd.tymed = kind;
    KWFormatEtc f = Format(kind);
    EXPECT_EQ(data_->SetData(&f, &odd, FALSE), kDV_E_TYMED) << kind;
  }
  // Both refused media used this same format, so the answer also shows that no entry was left
  // behind.
  EXPECT_EQ(data_->QueryGetData(&format), kDV_E_FORMATETC);

  // A stream entry whose object is no stream: the copy fails and says so.
  CKWObject<ReleaseOwner>* raw = nullptr;
  ASSERT_EQ(CKWObject<ReleaseOwner>::Create(&raw), S_OK);
  KWStgMedium broken;
  broken.tymed = kTYMED_ISTREAM;
  // The creation reference goes into the medium and on to the data object, so there is no Release
  // here.
  broken.pstm = static_cast<IUnknown*>(raw);
  // Taking a medium over needs no copy, so the bad object is accepted and the failure appears only
  // when it is read.
  ASSERT_EQ(data_->SetData(&format, &broken, TRUE), S_OK);
  KWStgMedium copy;
  EXPECT_EQ(data_->GetData(&format, &copy), E_FAIL);
  EXPECT_EQ(copy.tymed, static_cast<DWORD>(kTYMED_NULL));
  bool logged = false;
  // The number in the text is E_FAIL, 0x80004005, printed as a signed decimal.
  for (const KWLogLine& line : client().LogLines())
    logged |= line.tag == u"Vaultline" && line.record.level == 3 && line.text == "GetData ERROR : HRESULT-2147467259";
  EXPECT_TRUE(logged);
}

TEST_F(OleDataSourceTest, LookupsGoByTheClipboardFormatAndTheAskedKinds) {
  KWFormatEtc global = Format(kTYMED_HGLOBAL);
  KWStgMedium first = Medium(kTYMED_HGLOBAL);
  ASSERT_EQ(data_->SetData(&global, &first, TRUE), S_OK);
  // Counted with the first block already stored: the second adds one, the replaced one goes, and
  // the total is unchanged.
  const size_t live = Shell::Global::LiveCount();
  KWStgMedium second;
  second.tymed = kTYMED_HGLOBAL;
  second.hGlobal = Block("second");
  ASSERT_EQ(data_->SetData(&global, &second, TRUE), S_OK);
  // The first block was released when the second replaced it.
  EXPECT_EQ(Shell::Global::LiveCount(), live);

  KWFormatEtc streamOrGlobal = Format(kTYMED_ISTREAM | kTYMED_HGLOBAL);
  KWStgMedium copy;
  ASSERT_EQ(data_->GetData(&streamOrGlobal, &copy), S_OK);
  EXPECT_EQ(BlockBytes(copy.hGlobal), "second");
  Shell::Ole::ReleaseStgMedium(&copy);
  KWFormatEtc stream = Format(kTYMED_ISTREAM);
  // The format is known but its entry is no stream, so GetData refuses. QueryGetData looks at the
  // format alone and accepts the same request.
  EXPECT_EQ(data_->GetData(&stream, &copy), kDV_E_TYMED);
  EXPECT_EQ(data_->QueryGetData(&stream), S_OK);
  // GetDataHere asks for the kind of the caller's medium.
  KWStgMedium here;
  here.tymed = kTYMED_ISTREAM;
  EXPECT_EQ(data_->GetDataHere(&global, &here), kDV_E_TYMED);
  here.tymed = kTYMED_HGLOBAL;
  // The format names a stream, yet the read succeeds because the medium asks for global memory,
  // the kind stored.
  ASSERT_EQ(data_->GetDataHere(&stream, &here), S_OK);
  EXPECT_EQ(BlockBytes(here.hGlobal), "second");
  Shell::Ole::ReleaseStgMedium(&here);
  KWFormatEtc other = Format(kTYMED_HGLOBAL);
  other.cfFormat = kFormat + 1;
  EXPECT_EQ(data_->GetData(&other, &copy), kDV_E_FORMATETC);
  EXPECT_EQ(data_->QueryGetData(&other), kDV_E_FORMATETC);

  const std::vector<KWFormatEtc> formats = FormatsOf(data_);
  // Two SetData calls with one format leave one entry.
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].cfFormat, kFormat);
  CKWComPtr<IKWEnumFormatEtc> enumerator;
  ASSERT_EQ(data_->EnumFormatEtc(kDATADIR_GET, &enumerator), S_OK);
  // Starts out non-null so that the null afterwards proves the call cleared it. The pointer is
  // borrowed, so overwriting it loses no reference.
  IKWEnumFormatEtc* none = enumerator.get();
  EXPECT_EQ(data_->EnumFormatEtc(kDATADIR_SET, &none), E_NOTIMPL);
  EXPECT_EQ(none, nullptr);
}

TEST_F(OleDataSourceTest, MissingArgumentsAndTheOperationsItLeavesOut) {
  KWFormatEtc format = Format(kTYMED_HGLOBAL);
  KWStgMedium medium;
  EXPECT_EQ(data_->SetData(nullptr, &medium, TRUE), E_POINTER);
  EXPECT_EQ(data_->SetData(&format, nullptr, TRUE), E_POINTER);
  // The reading calls answer a null argument with E_FAIL, where SetData and EnumFormatEtc answer
  // E_POINTER.
  EXPECT_EQ(data_->GetData(nullptr, &medium), E_FAIL);
  EXPECT_EQ(data_->GetData(&format, nullptr), E_FAIL);
  EXPECT_EQ(data_->GetDataHere(nullptr, &medium), E_FAIL);
  EXPECT_EQ(data_->QueryGetData(nullptr), E_FAIL);
  EXPECT_EQ(data_->EnumFormatEtc(kDATADIR_GET, nullptr), E_POINTER);
  EXPECT_EQ(data_->GetCanonicalFormatEtc(&format, &format), E_NOTIMPL);
  EXPECT_EQ(data_->DAdvise(&format, 0, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(data_->DUnadvise(1), E_NOTIMPL);
  EXPECT_EQ(data_->EnumDAdvise(nullptr), E_NOTIMPL);
}

class ListDragDataTest : public ListWindowFixture {};

TEST_F(ListDragDataTest, ARowDragCarriesTheSelectedIdsInTheDataStoreAndLeavesNothingBehind) {
  InsertRows({7, 8, 9, 10, 11, 12});
  EnableMultiSelect();
  ASSERT_TRUE(driver_->Click(RowPath(7)));
  // Ctrl adds to the selection, which becomes 7, 9 and 12. The rows left out between them show
  // that only selected ids travel.
  ASSERT_TRUE(driver_->Click(RowPath(9), kPWModCtrl));
  ASSERT_TRUE(driver_->Click(RowPath(12), kPWModCtrl));
  const size_t live = Shell::Global::LiveCount();
  {
    // The drag begins on a selected row, as the framework's drag loop raises it.
    PWDragInfo drag;
    PWEventArgs begin;
    begin.id = kPWEventDragBegin;
    begin.drag = &drag;
    ASSERT_TRUE(driver_->FindFrame(RowPath(12)));
    // The handler of this event fills drag.data and drag.source, which are checked before use.
    driver_->FindFrame(RowPath(12))->RaiseEvent(&begin);
    ASSERT_TRUE(drag.data);
    ASSERT_TRUE(drag.source);
    const std::vector<KWFormatEtc> formats = FormatsOf(drag.data);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].cfFormat, CollectDragFormat());
    EXPECT_EQ(formats[0].tymed, static_cast<DWORD>(kTYMED_HGLOBAL));
    KWFormatEtc storage = CollectDragFormatEtc();
    storage.tymed = kTYMED_ISTORAGE;
    KWStgMedium refused;
    EXPECT_EQ(drag.data->GetData(&storage, &refused), kDV_E_TYMED);
    KWFormatEtc global = CollectDragFormatEtc();
    KWStgMedium copy;
    ASSERT_EQ(drag.data->GetData(&global, &copy), S_OK);
    EXPECT_EQ(copy.pUnkForRelease, nullptr);
    // The block is read as 4-byte words: 36 bytes make 9, six ahead of the ids and then the three
    // ids.
    std::vector<DWORD> words(Shell::Global::Size(copy.hGlobal) / 4);
    std::memcpy(words.data(), Shell::Global::Lock(copy.hGlobal), words.size() * 4);
    EXPECT_EQ(words, (std::vector<DWORD>{103, 0, 36, 0, 0, 0, 7, 9, 12}));
    Shell::Ole::ReleaseStgMedium(&copy);
    CKWComPtr<IKWArray> ids;
    // The same payload read through the helper, which must give the ids without the words ahead of
    // them.
    ASSERT_TRUE(GetDragItemIds(drag.data, &ids));
    EXPECT_EQ(DWords(ids), (std::vector<DWORD>{7, 9, 12}));
  }
  // The drag's objects are gone and with them the payload's memory.
  EXPECT_EQ(Shell::Global::LiveCount(), live);
}

}  // namespace
