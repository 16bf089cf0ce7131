/*
 * Reads picture headers and EXIF orientation, decodes to RGBA, turns or mirrors bitmaps and
 * encodes them again, with stb doing the format work. The UTF-16 overloads convert the path and
 * call the UTF-8 ones. InfoFromMemory runs before every decode, so the pixel limit applies before
 * stb allocates the picture. Results are built in locals and handed to the caller's out objects at
 * the end, so a failed call leaves those as they were. WriteUprightCopy chains the steps: read,
 * inspect, decode, transform, encode.
 */
#include "client/pixora/KWPicture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "client/basalt/KWString.h"

namespace {

// Above this many pixels a decode is refused rather than risking an allocation the process
// cannot afford (64 Mpixel = 256 MiB of RGBA).
constexpr uint64_t kMaxPixels = uint64_t(64) << 20;
// How much of a file ReadInfo reads to find the EXIF block (it sits in the first segments).
constexpr size_t kInfoPrefix = size_t(1) << 20;

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// The returned pointer closes the file when it goes out of scope. A failed open gives an empty
// pointer, for which unique_ptr does not call the deleter.
FilePtr OpenFile(const std::string& path, const char* mode) { return FilePtr(std::fopen(path.c_str(), mode), &std::fclose); }

// Reads up to `limit` bytes of the file; false when it cannot be opened or read.
bool ReadFile(const std::string& path, size_t limit, std::vector<uint8_t>* out) {
  FilePtr f = OpenFile(path, "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  while (bytes.size() < limit) {
    size_t want = limit - bytes.size() < sizeof chunk ? limit - bytes.size() : sizeof chunk;
    size_t n = std::fread(chunk, 1, want, f.get());
    bytes.insert(bytes.end(), chunk, chunk + n);
    // A short read means end of file or an error, and only ferror tells them apart. A file longer
    // than limit is cut there without an error.
    if (n < want) {
      if (std::ferror(f.get())) return false;
      break;
    }
  }
  out->swap(bytes);
  return true;
}

// Each test checks the length before the bytes. It runs on data stb has already accepted, so Other
// stands for a readable picture of another kind.
KWPictureFormat SniffFormat(const uint8_t* p, size_t n) {
  if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return KWPictureFormat::Jpeg;
  if (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return KWPictureFormat::Png;
  if (n >= 2 && p[0] == 'B' && p[1] == 'M') return KWPictureFormat::Bmp;
  if (n >= 4 && std::memcmp(p, "GIF8", 4) == 0) return KWPictureFormat::Gif;
  return KWPictureFormat::Other;
}

uint16_t Read16(const uint8_t* p, bool le) { return le ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]); }
uint32_t Read32(const uint8_t* p, bool le) {
  return le ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
            : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The orientation entry of IFD0 of a TIFF block; every offset is checked against the block.
bool TiffOrientation(const uint8_t* t, size_t n, int* value) {
  if (n < 8) return false;
  bool le;
  if (t[0] == 'I' && t[1] == 'I') le = true;
  else if (t[0] == 'M' && t[1] == 'M') le = false;
  else return false;
  if (Read16(t + 2, le) != 42) return false;
  uint32_t ifd = Read32(t + 4, le);
  // Testing ifd > n first keeps n - ifd from wrapping; the 2 bytes are the entry count.
  if (ifd > n || n - ifd < 2) return false;
  uint32_t count = Read16(t + ifd, le);
  size_t entries = ifd + 2;
  for (uint32_t i = 0; i < count; ++i) {
    // An entry has 12 bytes: tag 2, type 2, count 4, value 4. If count claims more entries than
    // the block holds, the loop ends at the first one that does not fit.
    size_t at = entries + size_t(i) * 12;
    if (at > n || n - at < 12) return false;
    const uint8_t* e = t + at;
    if (Read16(e, le) != 0x0112) continue;
    uint16_t type = Read16(e + 2, le);
    if (Read32(e + 4, le) != 1) return false;
    // A 16-bit value sits in the first two bytes of the value field in either byte order.
    // Big-endian 00 06 00 00 gives 6 here, where a 32-bit read would give 0x60000.
    if (type == 3) *value = Read16(e + 8, le);
    else if (type == 4) *value = static_cast<int>(Read32(e + 8, le) & 0xFFFF);
    else return false;
    return true;
  }
  return false;
}

HRESULT InfoFromMemory(const uint8_t* p, size_t n, KWPictureInfo* out) {
  // stb takes the length as an int, so anything larger is refused before the cast below.
  if (!p || n == 0 || n > size_t(INT32_MAX)) return KW_E_NOTPICTURE;
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(p, static_cast<int>(n), &w, &h, &comp)) return KW_E_NOTPICTURE;
  KWPictureInfo info;
  info.width = w;
  info.height = h;
  info.channels = comp;
  info.format = SniffFormat(p, n);
  if (info.format == KWPictureFormat::Jpeg) info.orientation = KWPicture::ReadExifOrientation(p, n, &info.hasOrientation);
  *out = info;
  return S_OK;
}

HRESULT DecodeBytes(const uint8_t* p, size_t n, KWBitmap* out, KWPictureInfo* infoOut) {
  if (!out) return E_POINTER;
  KWPictureInfo info;
  HRESULT hr = InfoFromMemory(p, n, &info);
  if (FAILED(hr)) return hr;
  // The product is taken in 64 bits so that it cannot overflow. 16384 by 4096 is exactly the limit
  // and passes.
  if (uint64_t(info.width) * uint64_t(info.height) > kMaxPixels) return E_OUTOFMEMORY;
  int w = 0, h = 0, comp = 0;
  // The last argument makes stb deliver four channels whatever the file stores, while
  // info.channels keeps the stored number. The unique_ptr frees stb's buffer on each way out, also
  // when the copy below fails. Until then both buffers exist, so the peak is twice the bitmap's
  // size.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(p, static_cast<int>(n), &w, &h, &comp, 4),
                                                   &stbi_image_free);
  if (!pixels) return KW_E_NOTPICTURE;
  KWBitmap bmp;
  try {
    bmp.pixels.assign(pixels.get(), pixels.get() + size_t(w) * size_t(h) * 4);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  bmp.width = w;
  bmp.height = h;
  *out = std::move(bmp);
  if (infoOut) *infoOut = info;
  return S_OK;
}

bool IsValidBitmap(const KWBitmap& b) {
  return b.width > 0 && b.height > 0 && b.pixels.size() == size_t(b.width) * size_t(b.height) * 4;
}

// stb's writers call this repeatedly with consecutive chunks; context is the vector whose address
// EncodeToMemory passes.
void AppendBytes(void* context, void* data, int size) {
  auto* v = static_cast<std::vector<uint8_t>*>(context);
  v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

bool IsOpaque(const KWBitmap& b) {
  for (size_t i = 3; i < b.pixels.size(); i += 4)
    if (b.pixels[i] != 255) return false;
  return true;
}

// Needs a bitmap that passed IsValidBitmap, since rgb is sized from width and height but the loop
// runs over pixels. Colours are copied as they are, not blended by alpha.
std::vector<uint8_t> DropAlpha(const KWBitmap& b) {
  std::vector<uint8_t> rgb(size_t(b.width) * size_t(b.height) * 3);
  for (size_t i = 0, j = 0; i < b.pixels.size(); i += 4, j += 3) std::memcpy(&rgb[j], &b.pixels[i], 3);
  return rgb;
}

}  // namespace

namespace KWPicture {

HRESULT ReadInfoFromMemory(const void* data, size_t size, KWPictureInfo* out) {
  if (!out) return E_POINTER;
  return InfoFromMemory(static_cast<const uint8_t*>(data), size, out);
}

HRESULT ReadInfo(const std::string& utf8Path, KWPictureInfo* out) {
  if (!out) return E_POINTER;
  FilePtr f = OpenFile(utf8Path, "rb");
  if (!f) return KW_E_FILEIO;
  int w = 0, h = 0, comp = 0;
  // The stream form reads only the header, whatever the file's size.
  if (!stbi_info_from_file(f.get(), &w, &h, &comp)) return KW_E_NOTPICTURE;
  f.reset();
  std::vector<uint8_t> head;
  if (!ReadFile(utf8Path, kInfoPrefix, &head)) return KW_E_FILEIO;
  KWPictureInfo info;
  info.width = w;
  info.height = h;
  info.channels = comp;
  info.format = SniffFormat(head.data(), head.size());
  if (info.format == KWPictureFormat::Jpeg)
    info.orientation = ReadExifOrientation(head.data(), head.size(), &info.hasOrientation);
  *out = info;
  return S_OK;
}

HRESULT ReadInfo(const std::u16string& path, KWPictureInfo* out) { return ReadInfo(KWToUtf8(path), out); }

// Walks the JPEG segments after the start marker and gives up at the first one that is malformed
// or cut off. An Exif segment without a usable orientation does not end the walk, so a later one
// can still supply it.
int ReadExifOrientation(const void* data, size_t size, bool* found) {
  if (found) *found = false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p || size < 4 || p[0] != 0xFF || p[1] != 0xD8) return 0;
  size_t pos = 2;
  while (pos < size) {
    if (p[pos] != 0xFF) return 0;
    while (pos < size && p[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= size) return 0;
    uint8_t marker = p[pos++];
    if (marker == 0xD9 || marker == 0xDA) return 0;  // end of image, start of scan: no EXIF before it
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a length
    if (size - pos < 2) return 0;
    // The length counts its own two bytes: 0x0010 means 14 bytes of payload, and adding 16 to pos
    // lands on the next marker.
    size_t length = size_t(p[pos]) << 8 | p[pos + 1];
    if (length < 2 || length > size - pos) return 0;
    const uint8_t* seg = p + pos + 2;
    size_t segSize = length - 2;
    // 0xE1 segments can carry other data too, such as XMP, hence the signature test. The TIFF
    // block starts after these 6 bytes, and its offsets count from there.
    if (marker == 0xE1 && segSize >= 6 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
      int value = 0;
      if (TiffOrientation(seg + 6, segSize - 6, &value)) {
        if (found) *found = true;
        return value;
      }
    }
    pos += length;
  }
  return 0;
}

HRESULT DecodeFromMemory(const void* data, size_t size, KWBitmap* out, KWPictureInfo* info) {
  return DecodeBytes(static_cast<const uint8_t*>(data), size, out, info);
}

HRESULT Decode(const std::string& utf8Path, KWBitmap* out, KWPictureInfo* info) {
  if (!out) return E_POINTER;
  std::vector<uint8_t> bytes;
  if (!ReadFile(utf8Path, size_t(INT32_MAX), &bytes)) return KW_E_FILEIO;
  return DecodeBytes(bytes.data(), bytes.size(), out, info);
}

HRESULT Decode(const std::u16string& path, KWBitmap* out, KWPictureInfo* info) {
  return Decode(KWToUtf8(path), out, info);
}

int OrientationToTransform(int orientation) {
  // Indexed by the EXIF value itself, so slot 0 is only a filler.
  static const int kMap[9] = {-1, KWTransform_None, KWTransform_FlipHorizontal, KWTransform_Rotate180,
                              KWTransform_FlipVertical, KWTransform_Transpose, KWTransform_Rotate90,
                              KWTransform_Transverse, KWTransform_Rotate270};
  return orientation >= 1 && orientation <= 8 ? kMap[orientation] : -1;
}

HRESULT Transform(const KWBitmap& in, int transform, KWBitmap* out) {
  if (!out) return E_POINTER;
  if (transform < KWTransform_None || transform > KWTransform_Transverse || !IsValidBitmap(in)) return E_INVALIDARG;
  const int w = in.width, h = in.height;
  const bool swaps = transform == KWTransform_Rotate90 || transform == KWTransform_Rotate270 ||
                     transform == KWTransform_Transpose || transform == KWTransform_Transverse;
  // A separate result lets out be the input itself: in is read to the end before the move replaces
  // it.
  KWBitmap r;
  r.width = swaps ? h : w;
  r.height = swaps ? w : h;
  try {
    r.pixels.resize(in.pixels.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const uint32_t* src = reinterpret_cast<const uint32_t*>(in.pixels.data());
  uint32_t* dst = reinterpret_cast<uint32_t*>(r.pixels.data());
  // Walks the target and computes the source pixel for each position, so every target pixel is
  // written once. Rotate90 turns a 3 by 2 picture into 2 by 3; target (0,0) takes sx = 0 and sy =
  // 1, the source's bottom left corner, as a clockwise turn needs.
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      int sx, sy;
      switch (transform) {
        case KWTransform_Rotate90: sx = y; sy = h - 1 - x; break;
        case KWTransform_Rotate180: sx = w - 1 - x; sy = h - 1 - y; break;
        case KWTransform_Rotate270: sx = w - 1 - y; sy = x; break;
        case KWTransform_FlipVertical: sx = x; sy = h - 1 - y; break;
        case KWTransform_FlipHorizontal: sx = w - 1 - x; sy = y; break;
        case KWTransform_Transpose: sx = y; sy = x; break;
        case KWTransform_Transverse: sx = w - 1 - y; sy = h - 1 - x; break;
        default: sx = x; sy = y; break;
      }
      dst[size_t(y) * r.width + x] = src[size_t(sy) * w + sx];
    }
  }
  *out = std::move(r);
  return S_OK;
}

HRESULT EncodeToMemory(const KWBitmap& bitmap, KWPictureFormat format, std::vector<uint8_t>* out, int jpegQuality) {
  if (!out) return E_POINTER;
  if (!IsValidBitmap(bitmap)) return E_INVALIDARG;
  std::vector<uint8_t> bytes;
  int ok = 0;
  const bool opaque = IsOpaque(bitmap);
  switch (format) {
    case KWPictureFormat::Jpeg: {
      int q = jpegQuality < 1 ? 1 : jpegQuality > 100 ? 100 : jpegQuality;
      // JPEG has no alpha channel, so alpha is dropped here even when the bitmap is not opaque.
      std::vector<uint8_t> rgb = DropAlpha(bitmap);
      ok = stbi_write_jpg_to_func(&AppendBytes, &bytes, bitmap.width, bitmap.height, 3, rgb.data(), q);
      break;
    }
    case KWPictureFormat::Png:
      if (opaque) {
        std::vector<uint8_t> rgb = DropAlpha(bitmap);
        ok = stbi_write_png_to_func(&AppendBytes, &bytes, bitmap.width, bitmap.height, 3, rgb.data(), bitmap.width * 3);
      } else {
        ok = stbi_write_png_to_func(&AppendBytes, &bytes, bitmap.width, bitmap.height, 4, bitmap.pixels.data(),
                                    bitmap.width * 4);
      }
      break;
    case KWPictureFormat::Bmp:
      if (opaque) {
        std::vector<uint8_t> rgb = DropAlpha(bitmap);
        ok = stbi_write_bmp_to_func(&AppendBytes, &bytes, bitmap.width, bitmap.height, 3, rgb.data());
      } else {
        ok = stbi_write_bmp_to_func(&AppendBytes, &bytes, bitmap.width, bitmap.height, 4, bitmap.pixels.data());
      }
      break;
    default:
      return KW_E_UNSUPPORTEDFORMAT;
  }
  if (!ok || bytes.empty()) return E_FAIL;
  out->swap(bytes);
  return S_OK;
}

HRESULT Encode(const KWBitmap& bitmap, KWPictureFormat format, const std::string& utf8Path, int jpegQuality) {
  std::vector<uint8_t> bytes;
  // Encoding comes before opening because "wb" empties an existing file; a bitmap or format that
  // is refused leaves the target untouched.
  HRESULT hr = EncodeToMemory(bitmap, format, &bytes, jpegQuality);
  if (FAILED(hr)) return hr;
  FilePtr f = OpenFile(utf8Path, "wb");
  if (!f) return KW_E_FILEIO;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return KW_E_FILEIO;
  // Buffered bytes may be written only on closing, so its result counts too. release() gives up
  // ownership first, or the deleter would close the file a second time.
  if (std::fclose(f.release()) != 0) return KW_E_FILEIO;
  return S_OK;
}

HRESULT Encode(const KWBitmap& bitmap, KWPictureFormat format, const std::u16string& path, int jpegQuality) {
  return Encode(bitmap, format, KWToUtf8(path), jpegQuality);
}

HRESULT WriteUprightCopy(const std::u16string& source, const std::u16string& target) {
  std::vector<uint8_t> bytes;
  // ReadFile closes the source before anything is written, so source and target may be the same
  // path.
  if (!ReadFile(KWToUtf8(source), size_t(INT32_MAX), &bytes)) return KW_E_FILEIO;
  KWPictureInfo info;
  HRESULT hr = InfoFromMemory(bytes.data(), bytes.size(), &info);
  if (FAILED(hr)) return hr;
  // hasOrientation is set only for a JPEG, so other formats end here with E_FAIL. Value 1 maps to
  // transform 0 and still produces a re-encoded copy.
  int transform = info.hasOrientation ? OrientationToTransform(info.orientation) : -1;
  if (transform < 0) return E_FAIL;
  if (info.format != KWPictureFormat::Jpeg && info.format != KWPictureFormat::Png && info.format != KWPictureFormat::Bmp)
    return KW_E_UNSUPPORTEDFORMAT;
  KWBitmap bmp;
  hr = DecodeBytes(bytes.data(), bytes.size(), &bmp, nullptr);
  if (SUCCEEDED(hr)) hr = Transform(bmp, transform, &bmp);
  // stb writes no EXIF block, so the copy carries no orientation tag that would make a viewer turn
  // it again. A JPEG gets the default quality of 95.
  if (SUCCEEDED(hr)) hr = Encode(bmp, info.format, target);
  return hr;
}

}  // namespace KWPicture
