/*
 * Implements streams, storages, format enumerators and data objects in memory, with the helpers
 * that copy and free their media. A data object keeps one medium per clipboard format: SetData
 * adopts or copies it, GetData hands out a copy that the reader must release, and the destructor
 * releases what is left. CopyMedium and ReleaseStgMedium together settle what each kind of medium
 * owns, so a new kind has to be added to both. SetBytes and GetBytes wrap all this for plain bytes
 * in a global block.
 */
#include "client/shell/KWOle.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

class CKWMemStream : public IKWStream, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWStream)
  KW_END_INTERFACE_MAP()

  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
    if (!buffer && bytes) return E_POINTER;
    // Seek may have put the position past the end; the test keeps the subtraction from wrapping,
    // and such a read gets nothing. With 10 bytes and position 8, asking for 5 reads 2 and answers
    // S_FALSE.
    const size_t n = pos_ < data_.size() ? std::min<size_t>(bytes, data_.size() - pos_) : 0;
    if (n) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    if (read) *read = static_cast<ULONG>(n);
    return n == bytes ? S_OK : S_FALSE;
  }
  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
    if (!buffer && bytes) return E_POINTER;
    // Grows only when the write passes the end, and resize fills a gap left by Seek with zeros.
    // With 4 bytes and position 6, writing 2 makes 8 bytes, of which the fifth and sixth are zero.
    if (pos_ + bytes > data_.size()) data_.resize(pos_ + bytes);
    if (bytes) std::memcpy(data_.data() + pos_, buffer, bytes);
    pos_ += bytes;
    if (written) *written = bytes;
    return S_OK;
  }
  HRESULT Seek(int64_t offset, DWORD origin, uint64_t* position) override {
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. A refused
    // seek leaves the position as it was; one past the end is allowed and does not change the
    // size.
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(pos_) : static_cast<int64_t>(data_.size());
    if (origin > 2 || base + offset < 0) return E_INVALIDARG;
    pos_ = static_cast<size_t>(base + offset);
    if (position) *position = pos_;
    return S_OK;
  }
  HRESULT GetSize(uint64_t* size) override {
    if (!size) return E_POINTER;
    *size = data_.size();
    return S_OK;
  }
  HRESULT CopyTo(IKWStream* to, uint64_t bytes, uint64_t* copied) override {
    if (!to) return E_POINTER;
    const size_t n = pos_ < data_.size() ? static_cast<size_t>(std::min<uint64_t>(bytes, data_.size() - pos_)) : 0;
    HRESULT hr = to->Write(data_.data() + pos_, static_cast<ULONG>(n), nullptr);
    if (FAILED(hr)) return hr;
    // Moves only after the target took the bytes, so a failed write leaves this stream where it
    // was.
    pos_ += n;
    if (copied) *copied = n;
    return S_OK;
  }

  std::vector<unsigned char> data_;
  size_t pos_ = 0;
};

class CKWMemStorage : public IKWStorage, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWStorage)
  KW_END_INTERFACE_MAP()

  HRESULT CreateStream(const char16_t* name, IKWStream** out) override {
    if (!name || !out) return E_POINTER;
    *out = nullptr;
    CKWComPtr<IKWStream> stream;
    HRESULT hr = Shell::Ole::CreateStreamOnHGlobal(nullptr, &stream);
    if (FAILED(hr)) return hr;
    // The storage and the caller share this stream, so what the caller writes later is stored too.
    // A name already in use gets the new, empty stream in place of its old one.
    streams_[name] = stream;
    *out = stream.Detach();
    return S_OK;
  }
  HRESULT OpenStream(const char16_t* name, IKWStream** out) override {
    if (!name || !out) return E_POINTER;
    *out = nullptr;
    auto it = streams_.find(name);
    if (it == streams_.end()) return kSTG_E_FILENOTFOUND;
    // The stored stream itself is handed out, not a separate view, so this also rewinds it for
    // anyone who opened it before.
    it->second->Seek(0, 0, nullptr);
    return it->second.CopyTo(out);
  }
  HRESULT CopyTo(IKWStorage* to) override {
    if (!to) return E_POINTER;
    // Stops at the first failure and leaves the streams copied so far in the target.
    for (auto& [name, stream] : streams_) {
      CKWComPtr<IKWStream> copy;
      HRESULT hr = to->CreateStream(name.c_str(), &copy);
      if (FAILED(hr)) return hr;
      uint64_t size = 0;
      stream->GetSize(&size);
      // The whole stream is wanted wherever its position stands, hence the rewind first. The
      // source ends up at its end, while the copy is rewound below for its reader.
      if (FAILED(hr = stream->Seek(0, 0, nullptr)) || FAILED(hr = stream->CopyTo(copy, size, nullptr))) return hr;
      copy->Seek(0, 0, nullptr);
    }
    return S_OK;
  }

 private:
  std::map<std::u16string, CKWComPtr<IKWStream>> streams_;
};

class CKWFormatEnum : public IKWEnumFormatEtc, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEnumFormatEtc)
  KW_END_INTERFACE_MAP()

  HRESULT Next(ULONG count, KWFormatEtc* formats, ULONG* fetched) override {
    if (!formats && count) return E_POINTER;
    ULONG n = 0;
    while (n < count && at_ < formats_.size()) formats[n++] = formats_[at_++];
    if (fetched) *fetched = n;
    // S_FALSE marks a short batch: asking for 5 when 3 are left fetches 3.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    at_ = std::min(formats_.size(), at_ + count);
    return at_ < formats_.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT Clone(IKWEnumFormatEtc** out) override {
    HRESULT hr = Shell::Ole::CreateFormatEnumerator(formats_.data(), formats_.size(), out);
    // A new enumerator starts at the first format, so it is moved up to this one's position. It
    // has its own list, and the two advance independently from here.
    if (SUCCEEDED(hr)) (*out)->Skip(static_cast<ULONG>(at_));
    return hr;
  }

  std::vector<KWFormatEtc> formats_;
  size_t at_ = 0;
};

// Copies a medium for a reader: handle kinds duplicated, streams copied from their start.
HRESULT CopyMedium(const KWStgMedium& from, DWORD format, KWStgMedium* to) {
  // Filled in a local so that `to` stays untouched on failure. pUnkForRelease is not taken over,
  // because the copy gets resources of its own.
  KWStgMedium copy;
  copy.tymed = from.tymed;
  switch (from.tymed) {
    case kTYMED_HGLOBAL:
    case kTYMED_GDI:
    case kTYMED_MFPICT:
    case kTYMED_ENHMF:
      // These four kinds all travel in hGlobal, which must be a live global block; any other
      // handle duplicates to null and fails here.
      copy.hGlobal = Shell::Ole::DuplicateData(from.hGlobal, format);
      if (!copy.hGlobal) return E_OUTOFMEMORY;
      break;
    case kTYMED_FILE:
      if (!from.lpszFileName) return kDV_E_TYMED;
      copy.lpszFileName = Shell::Ole::CopyFileName(from.lpszFileName);
      break;
    case kTYMED_ISTREAM: {
      CKWComPtr<IKWStream> source;
      if (!from.pstm || FAILED(from.pstm->QueryInterface(KW_IID(IKWStream), reinterpret_cast<void**>(&source))))
        return E_FAIL;
      CKWComPtr<IKWStream> stream;
      if (FAILED(Shell::Ole::CreateStreamOnHGlobal(nullptr, &stream))) return E_OUTOFMEMORY;
      // This moves the position of the source stream itself, which anyone sharing that stream will
      // notice.
      if (FAILED(source->Seek(0, 0, nullptr))) return E_FAIL;
      // An upper bound, not a size: the copy ends where the source's data ends.
      if (FAILED(source->CopyTo(stream, 0x7FFFFFFF, nullptr))) return E_FAIL;
      stream->Seek(0, 0, nullptr);
      copy.pstm = stream.Detach();
      break;
    }
    default:
      return kDV_E_TYMED;
  }
  *to = copy;
  return S_OK;
}

class CKWDataObject : public IKWDataObject, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDataObject)
  KW_END_INTERFACE_MAP()
  ~CKWDataObject() override {
    for (Entry& e : entries_) Shell::Ole::ReleaseStgMedium(&e.medium);
  }

  HRESULT GetData(const KWFormatEtc* format, KWStgMedium* medium) override {
    if (!format || !medium) return E_FAIL;
    Entry* e = Find(format->cfFormat);
    if (!e) return kDV_E_FORMATETC;
    // A request may name several kinds as bits, so one bit shared with the stored medium is
    // enough.
    if (!(format->tymed & e->medium.tymed)) return kDV_E_TYMED;
    return CopyMedium(e->medium, e->format.cfFormat, medium);
  }
  HRESULT GetDataHere(const KWFormatEtc* format, KWStgMedium* medium) override {
    if (!format || !medium) return E_FAIL;
    KWFormatEtc asked = *format;
    // The kind named in the caller's medium decides, not the one in `format`.
    asked.tymed = medium->tymed;
    return GetData(&asked, medium);
  }
  HRESULT QueryGetData(const KWFormatEtc* format) override {
    if (!format) return E_FAIL;
    return Find(format->cfFormat) ? S_OK : kDV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(const KWFormatEtc*, KWFormatEtc*) override { return E_NOTIMPL; }
  HRESULT SetData(const KWFormatEtc* format, KWStgMedium* medium, BOOL release) override {
    if (!format || !medium) return E_POINTER;
    // With `release` set the medium is adopted as it stands and the caller must not free it
    // afterwards; otherwise a copy is kept. On failure the caller's medium remains the caller's,
    // which SetBytes relies on.
    KWStgMedium kept = *medium;
    if (!release) {
      HRESULT hr = CopyMedium(*medium, format->cfFormat, &kept);
      if (FAILED(hr)) return hr;
    }
    if (Entry* e = Find(format->cfFormat)) {
      // The old medium goes only now, after any copying has succeeded, so a failed SetData leaves
      // the entry as it was.
      Shell::Ole::ReleaseStgMedium(&e->medium);
      e->format = *format;
      e->medium = kept;
      return S_OK;
    }
    entries_.push_back({*format, kept});
    return S_OK;
  }
  HRESULT EnumFormatEtc(DWORD direction, IKWEnumFormatEtc** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction != kDATADIR_GET) return E_NOTIMPL;
    std::vector<KWFormatEtc> formats;
    // Listed in the order of first SetData, since a replacement keeps its place. The enumerator
    // works on a copy and does not see later changes.
    for (const Entry& e : entries_) formats.push_back(e.format);
    return Shell::Ole::CreateFormatEnumerator(formats.data(), formats.size(), out);
  }
  HRESULT DAdvise(const KWFormatEtc*, DWORD, IUnknown*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IUnknown**) override { return E_NOTIMPL; }

 private:
  struct Entry {
    KWFormatEtc format;
    KWStgMedium medium;
  };
  // Matches by cfFormat alone, which is why there is at most one entry per format. The pointer
  // holds until entries_ grows.
  Entry* Find(DWORD format) {
    for (Entry& e : entries_)
      if (e.format.cfFormat == format) return &e;
    return nullptr;
  }
  std::vector<Entry> entries_;
};

}  // namespace

namespace Shell {
namespace Ole {

void ReleaseStgMedium(KWStgMedium* medium) {
  if (!medium) return;
  // When set, this object answers for the contents, so the members must not be freed here as well.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else {
    if (medium->hGlobal) Global::Free(medium->hGlobal);
    // The name must come from new[], as CopyFileName makes it.
    delete[] medium->lpszFileName;
    if (medium->pstm) medium->pstm->Release();
  }
  *medium = KWStgMedium{};
}

HGLOBAL DuplicateData(HGLOBAL source, DWORD /*format*/) { return Global::Duplicate(source); }

char16_t* CopyFileName(const char16_t* name) {
  if (!name) return nullptr;
  const size_t n = std::char_traits<char16_t>::length(name);
  char16_t* copy = new char16_t[n + 1];
  std::memcpy(copy, name, (n + 1) * sizeof(char16_t));
  return copy;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL block, IKWStream** out) {
  if (!out) return E_POINTER;
  CKWObject<CKWMemStream>* raw = nullptr;
  HRESULT hr = CKWObject<CKWMemStream>::Create(&raw);
  if (FAILED(hr)) return hr;
  // The bytes are only copied: the caller keeps the block, and writes to the stream do not reach
  // it. A handle that is not live gives an empty stream.
  if (block) {
    const auto* bytes = static_cast<const unsigned char*>(Global::Lock(block));
    if (bytes) raw->data_.assign(bytes, bytes + Global::Size(block));
  }
  *out = raw;
  return S_OK;
}

HRESULT StgCreateDocfile(const char16_t* name, DWORD /*mode*/, IKWStorage** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (name) return E_INVALIDARG;
  return KWCreateObject<CKWMemStorage>(out);
}

HRESULT CreateFormatEnumerator(const KWFormatEtc* formats, size_t count, IKWEnumFormatEtc** out) {
  if (!out) return E_POINTER;
  CKWObject<CKWFormatEnum>* raw = nullptr;
  HRESULT hr = CKWObject<CKWFormatEnum>::Create(&raw);
  if (FAILED(hr)) return E_FAIL;
  if (count) raw->formats_.assign(formats, formats + count);
  *out = raw;
  return S_OK;
}

HRESULT CreateDataObject(IKWDataObject** out) { return KWCreateObject<CKWDataObject>(out); }

HRESULT SetBytes(IKWDataObject* data, DWORD format, const void* bytes, size_t size) {
  if (!data || (!bytes && size)) return E_INVALIDARG;
  HGLOBAL block = Global::Alloc(kGMEM_MOVEABLE | kGMEM_ZEROINIT, size);
  if (!block) return E_OUTOFMEMORY;
  if (size) std::memcpy(Global::Lock(block), bytes, size);
  KWFormatEtc fe;
  fe.cfFormat = format;
  KWStgMedium medium;
  medium.tymed = kTYMED_HGLOBAL;
  medium.hGlobal = block;
  HRESULT hr = data->SetData(&fe, &medium, TRUE);
  // After a success the data object owns the block, so it is freed here only on failure.
  if (FAILED(hr)) Global::Free(block);
  return hr;
}

bool GetBytes(IKWDataObject* data, DWORD format, std::vector<unsigned char>* bytes) {
  if (!data) return false;
  KWFormatEtc fe;
  fe.cfFormat = format;
  KWStgMedium medium;
  // A medium of another kind must be released too, since GetData made that copy for this call.
  if (FAILED(data->GetData(&fe, &medium)) || medium.tymed != kTYMED_HGLOBAL || !medium.hGlobal) {
    ReleaseStgMedium(&medium);
    return false;
  }
  const auto* p = static_cast<const unsigned char*>(Global::Lock(medium.hGlobal));
  // Copied before the release, which ends the pointer. With null `bytes` the call just tells
  // whether the data is there, and an empty block counts, as Lock gives a pointer for it too.
  if (bytes && p) bytes->assign(p, p + Global::Size(medium.hGlobal));
  ReleaseStgMedium(&medium);
  return p != nullptr;
}

}  // namespace Ole
}  // namespace Shell
