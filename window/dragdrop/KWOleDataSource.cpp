/*
 * Stores drag data by clipboard format and hands out independent copies of it. SetData puts a
 * medium into the entry list, either taking it over or copying it first, and both read calls go
 * through CopyOut, which finds the entry, checks the storage kind and calls CopyStgMedium. That
 * function serves both directions, so a kind it cannot copy can be neither read nor stored without
 * the release flag. Media still held are released by the destructor.
 */
#include "window/dragdrop/KWOleDataSource.h"

#include "core/base/KWCoreLog.h"

namespace {

constexpr char16_t kDataSourceLogTag[] = u"Vaultline";
// The cap is 2,147,483,647 bytes; a shorter stream is copied to its end.
constexpr uint64_t kStreamCopyLimit = 0x7FFFFFFF;

// Copies through a fresh memory stream. Detach hands the only reference to the medium; without it
// the smart pointer would release the new stream on return.
HRESULT CopyStream(IUnknown* from, KWStgMedium* copy) {
  CKWComPtr<IKWStream> source;
  if (!from || FAILED(from->QueryInterface(KW_IID(IKWStream), reinterpret_cast<void**>(&source))) || !source)
    return E_FAIL;
  CKWComPtr<IKWStream> stream;
  if (FAILED(Shell::Ole::CreateStreamOnHGlobal(nullptr, &stream)) || !stream) return E_OUTOFMEMORY;
  // Earlier reads leave the source wherever they stopped, so it is rewound or the copy would miss
  // the beginning.
  if (FAILED(source->Seek(0, 0, nullptr))) return E_FAIL;
  if (FAILED(source->CopyTo(stream, kStreamCopyLimit, nullptr))) return E_FAIL;
  // The reader reads its copy from the start.
  stream->Seek(0, 0, nullptr);
  copy->pstm = stream.Detach();
  return S_OK;
}

HRESULT CopyStorage(IUnknown* from, KWStgMedium* copy) {
  CKWComPtr<IKWStorage> source;
  if (!from || FAILED(from->QueryInterface(KW_IID(IKWStorage), reinterpret_cast<void**>(&source))) || !source)
    return E_FAIL;
  CKWComPtr<IKWStorage> storage;
  // No file name is given, so the storage gets a temporary file, and the delete-on-release flag
  // removes that file with the last reference.
  if (FAILED(Shell::Ole::StgCreateDocfile(nullptr,
                                          kSTGM_READWRITE | kSTGM_SHARE_EXCLUSIVE | kSTGM_CREATE | kSTGM_DELETEONRELEASE,
                                          &storage)) ||
      !storage)
    return E_OUTOFMEMORY;
  if (FAILED(source->CopyTo(storage))) return E_FAIL;
  copy->pstm = storage.Detach();
  return S_OK;
}

}  // namespace

// The result is built in a local medium and written out at the very end, so a failed copy leaves
// the caller's medium as it was.
HRESULT CopyStgMedium(const KWStgMedium& from, DWORD clipFormat, KWStgMedium* to) {
  if (!to) return E_POINTER;
  KWStgMedium copy;
  copy.tymed = from.tymed;
  HRESULT hr = S_OK;
  switch (from.tymed) {
    case kTYMED_HGLOBAL:
    case kTYMED_GDI:
    case kTYMED_MFPICT:
    case kTYMED_ENHMF:
      // The clipboard format goes along because it tells the duplicator how the handle's contents
      // must be copied.
      copy.hGlobal = Shell::Ole::DuplicateData(from.hGlobal, clipFormat);
      if (!copy.hGlobal) hr = E_OUTOFMEMORY;
      break;
    case kTYMED_FILE:
      if (!from.lpszFileName) return kDV_E_TYMED;
      copy.lpszFileName = Shell::Ole::CopyFileName(from.lpszFileName);
      break;
    case kTYMED_ISTREAM:
      hr = CopyStream(from.pstm, &copy);
      break;
    case kTYMED_ISTORAGE:
      hr = CopyStorage(from.pstm, &copy);
      break;
    default:
      return kDV_E_TYMED;
  }
  if (FAILED(hr)) return hr;
  // A release owner would stand in for freeing the copy, which is the holder's own: it is not
  // handed on.
  *to = copy;
  return S_OK;
}

HRESULT CKWOleDataSource::CreateInstance(IKWDataObject** out) { return KWCreateObject<CKWOleDataSource>(out); }

CKWOleDataSource::~CKWOleDataSource() {
  for (Entry& e : entries_) Shell::Ole::ReleaseStgMedium(&e.medium);
}

// Only cfFormat is compared; aspect, index and storage kind play no part. The pointer is good
// until entries_ next changes.
CKWOleDataSource::Entry* CKWOleDataSource::Find(DWORD clipFormat) {
  for (Entry& e : entries_)
    if (e.format.cfFormat == clipFormat) return &e;
  return nullptr;
}

HRESULT CKWOleDataSource::CopyOut(const KWFormatEtc* format, DWORD askedKinds, KWStgMedium* medium) {
  Entry* e = Find(format->cfFormat);
  if (!e) return kDV_E_FORMATETC;
  // Kinds are bit flags. A reader asking for memory or stream passes 1 | 4 = 5: a stored memory
  // block (1) matches, while a stored file (2) gives 0 and is refused.
  if (!(askedKinds & e->medium.tymed)) return kDV_E_TYMED;
  const HRESULT hr = CopyStgMedium(e->medium, e->format.cfFormat, medium);
  if (FAILED(hr)) TROVARY_LOG_TAG(kDataSourceLogTag, kLogDetail, u"GetData ERROR : HRESULT%d", static_cast<int>(hr));
  return hr;
}

HRESULT CKWOleDataSource::GetData(const KWFormatEtc* format, KWStgMedium* medium) {
  if (!format || !medium) return E_FAIL;
  return CopyOut(format, format->tymed, medium);
}

// Here the accepted kinds come from the reader's medium, where GetData takes them from the format.
HRESULT CKWOleDataSource::GetDataHere(const KWFormatEtc* format, KWStgMedium* medium) {
  if (!format || !medium) return E_FAIL;
  return CopyOut(format, medium->tymed, medium);
}

HRESULT CKWOleDataSource::QueryGetData(const KWFormatEtc* format) {
  if (!format) return E_FAIL;
  return Find(format->cfFormat) ? S_OK : kDV_E_FORMATETC;
}

HRESULT CKWOleDataSource::GetCanonicalFormatEtc(const KWFormatEtc*, KWFormatEtc*) { return E_NOTIMPL; }

HRESULT CKWOleDataSource::SetData(const KWFormatEtc* format, KWStgMedium* medium, BOOL release) {
  if (!format || !medium) return E_POINTER;
  KWStgMedium kept = *medium;
  // Without the release flag the caller keeps its medium: the entry holds a copy.
  if (!release) {
    // The copy is made before the list is touched, so a failure here keeps the entry already
    // stored for this format.
    const HRESULT hr = CopyStgMedium(*medium, format->cfFormat, &kept);
    if (FAILED(hr)) return hr;
  }
  if (Entry* e = Find(format->cfFormat)) {
    // The old medium must be released before it is overwritten, since the entry holds the last
    // record of it.
    Shell::Ole::ReleaseStgMedium(&e->medium);
    *e = Entry{*format, kept, release};
    return S_OK;
  }
  entries_.push_back(Entry{*format, kept, release});
  return S_OK;
}

HRESULT CKWOleDataSource::EnumFormatEtc(DWORD direction, IKWEnumFormatEtc** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (direction != kDATADIR_GET) return E_NOTIMPL;
  std::vector<KWFormatEtc> formats;
  formats.reserve(entries_.size());
  // Formats come out in the order they were first stored; replacing a medium keeps the entry's
  // place.
  for (const Entry& e : entries_) formats.push_back(e.format);
  if (FAILED(Shell::Ole::CreateFormatEnumerator(formats.data(), formats.size(), out)) || !*out) return E_FAIL;
  return S_OK;
}

HRESULT CKWOleDataSource::DAdvise(const KWFormatEtc*, DWORD, IUnknown*, DWORD*) { return E_NOTIMPL; }
HRESULT CKWOleDataSource::DUnadvise(DWORD) { return E_NOTIMPL; }
HRESULT CKWOleDataSource::EnumDAdvise(IUnknown**) { return E_NOTIMPL; }
