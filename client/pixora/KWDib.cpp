/*
 * Converts between DIB bytes and top-down RGBA bitmaps. DecodeDib checks the header against the
 * buffer size before it reads a pixel, and changes out only once those checks pass; EncodeDib
 * likewise checks its bitmap before it clears out. The helpers read and write little-endian values
 * byte by byte, so neither the host's byte order nor the alignment of the data matters.
 */
#include "client/pixora/KWDib.h"

#include <cstring>

namespace {

constexpr uint32_t kHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
// Larger sides are no screen capture.
constexpr int32_t kMaxSide = 1 << 15;

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

}  // namespace

namespace KWPicture {

HRESULT DecodeDib(const void* data, size_t size, KWBitmap* out) {
  if (!data || !out) return E_INVALIDARG;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (size < kHeaderSize || U32(p) < kHeaderSize || U32(p) > size) return KW_E_NOTPICTURE;
  const int32_t width = static_cast<int32_t>(U32(p + 4));
  const int32_t height = static_cast<int32_t>(U32(p + 8));
  const uint16_t bits = U16(p + 14);
  if (U32(p + 16) != kBiRgb || (bits != 24 && bits != 32) || width <= 0 || width > kMaxSide || height == 0 ||
      height < -kMaxSide || height > kMaxSide)
    return KW_E_NOTPICTURE;
  const bool bottomUp = height > 0;
  const size_t rows = static_cast<size_t>(bottomUp ? height : -height);
  // Rounds a row up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is 3
  // units, so the row takes 12 bytes for 9 bytes of colour.
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  const size_t offset = U32(p);
  // Dividing avoids the overflow that rows * stride could have, and the subtraction cannot wrap
  // because the header size was checked against size above. Bytes after the last row are ignored.
  if ((size - offset) / stride < rows) return KW_E_NOTPICTURE;
  out->width = width;
  out->height = static_cast<int>(rows);
  out->pixels.assign(static_cast<size_t>(width) * rows * 4, 0);
  const size_t step = bits / 8;
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* row = p + offset + (bottomUp ? rows - 1 - y : y) * stride;
    uint8_t* target = out->pixels.data() + y * static_cast<size_t>(width) * 4;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* bgr = row + static_cast<size_t>(x) * step;
      target[x * 4 + 0] = bgr[2];
      target[x * 4 + 1] = bgr[1];
      target[x * 4 + 2] = bgr[0];
      // The fourth byte of an uncompressed 32-bit DIB pixel is not defined as alpha, so it is
      // ignored and the pixel is made opaque.
      target[x * 4 + 3] = 0xFF;
    }
  }
  return S_OK;
}

HRESULT EncodeDib(const KWBitmap& bitmap, std::vector<uint8_t>* out) {
  if (!out || bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) * 4)
    return E_INVALIDARG;
  out->clear();
  Put32(*out, kHeaderSize);
  Put32(*out, static_cast<uint32_t>(bitmap.width));
  Put32(*out, static_cast<uint32_t>(bitmap.height));
  Put16(*out, 1);
  Put16(*out, 32);
  Put32(*out, kBiRgb);
  for (int i = 0; i < 5; ++i) Put32(*out, 0);
  // Rows go out last first to match the positive height in the header; at 4 bytes a pixel they
  // need no padding.
  for (int y = bitmap.height - 1; y >= 0; --y) {
    const uint8_t* row = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width * 4;
    for (int x = 0; x < bitmap.width; ++x) {
      out->push_back(row[x * 4 + 2]);
      out->push_back(row[x * 4 + 1]);
      out->push_back(row[x * 4 + 0]);
      out->push_back(row[x * 4 + 3]);
    }
  }
  return S_OK;
}

}  // namespace KWPicture
