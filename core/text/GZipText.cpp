/*
 * Wraps the gzip codecs in two forms: buffers for raw bytes and Base64 text for note HTML.
 * UnzipHtmlText undoes ZipHtmlText step by step, so a change to the byte order or encoding must be
 * made in both.
 */
#include "core/text/GZipText.h"

#include <vector>

#include "client/basalt/KWGZip.h"
#include "core/text/Base64.h"

namespace {

template <class Codec>
HRESULT HandOut(const Codec& codec, bool ok, IKWBuffer** out) {
  if (ok) return codec.GetBuffer(out);
  return Util::Data::CreateKWBuffer(out);
}

}  // namespace

HRESULT GZipToBuffer(const BYTE* data, size_t length, IKWBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CGZipBuffer zip(-1, 0);
  const bool ok = zip.Zip(data, data ? length : 0);
  return HandOut(zip, ok, out);
}

HRESULT GUnzipToBuffer(const BYTE* data, size_t length, IKWBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CGUnzipBuffer unzip;
  // Null or empty input does not reach the codec and ends as an empty buffer.
  const bool ok = data && length > 0 && unzip.Unzip(data, length);
  return HandOut(unzip, ok, out);
}

BOOL UnzipHtmlText(CKWStringW& text) {
  if (text.IsEmpty()) return FALSE;
  // The size query gives at least 3, so the second call really decodes; its count then cuts the
  // vector to the bytes written.
  std::vector<BYTE> zipped(Base64Decode(text, nullptr, 0));
  zipped.resize(Base64Decode(text, zipped.data(), zipped.size()));
  CGUnzipBuffer unzip;
  std::u16string html;
  if (!zipped.empty() && unzip.Unzip(zipped.data(), zipped.size())) {
    const BYTE* p = unzip.GetData();
    // Two bytes make one character, so an odd last byte is dropped: 7 bytes give 3 characters.
    html.resize(unzip.GetSize() / 2);
    for (size_t i = 0; i < html.size(); ++i) html[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  }
  text = CKWStringW(std::move(html));
  return TRUE;
}

BOOL ZipHtmlText(CKWStringW& text) {
  if (text.IsEmpty()) return FALSE;
  std::vector<BYTE> bytes;
  bytes.reserve(static_cast<size_t>(text.GetLength()) * 2);
  for (char16_t c : text.str()) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  CGZipBuffer zip(-1, 0);
  if (!zip.Zip(bytes.data(), bytes.size())) {
    text.Empty();
    return TRUE;
  }
  Base64Encode(text, zip.GetData(), static_cast<int>(zip.GetSize()));
  return TRUE;
}
