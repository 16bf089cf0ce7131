// Pictures: size, format and EXIF orientation of a picture file, decoding to an RGBA bitmap,
// the eight orientation transforms and encoding in the source's format.
//
// Paths are plain file paths (aliases resolved by the caller), UTF-16 or UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/com/KWTypes.h"

enum class KWPictureFormat : int {
  Unknown = 0,
  Jpeg = 1,
  Png = 2,
  Bmp = 3,
  Gif = 4,
  Other = 5,  // a picture the decoder reads (TGA, PSD, PNM, HDR, PIC) but nothing here writes
};

struct KWPictureInfo {
  int width = 0;
  int height = 0;
  int channels = 0;  // as stored: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  KWPictureFormat format = KWPictureFormat::Unknown;
  // The EXIF orientation tag (1..8 when valid); JPEG only. hasOrientation is true when the tag
  // was found, whatever its value.
  bool hasOrientation = false;
  int orientation = 0;
};

// 8-bit RGBA pixels, rows top to bottom, no padding.
struct KWBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
};

// The graphics library's transform codes, and what the EXIF orientations map to.
enum KWPictureTransform : int {
  KWTransform_None = 0,
  KWTransform_Rotate90 = 1,    // clockwise
  KWTransform_Rotate180 = 2,
  KWTransform_Rotate270 = 3,   // clockwise (90 counter-clockwise)
  KWTransform_FlipVertical = 4,
  KWTransform_FlipHorizontal = 5,
  KWTransform_Transpose = 6,   // mirror along the main diagonal
  KWTransform_Transverse = 7,  // mirror along the other diagonal
};

// Not a picture the decoder knows (also: an empty or unreadable file's content).
constexpr HRESULT KW_E_NOTPICTURE = KW_HR(0x88980001u);
// A picture format that cannot be written.
constexpr HRESULT KW_E_UNSUPPORTEDFORMAT = KW_HR(0x88980002u);
// The file cannot be opened, read or written.
constexpr HRESULT KW_E_FILEIO = KW_HR(0x80070002u);

namespace KWPicture {
// Size, format and orientation, without decoding the pixels.
HRESULT ReadInfo(const std::u16string& path, KWPictureInfo* out);
HRESULT ReadInfo(const std::string& utf8Path, KWPictureInfo* out);
HRESULT ReadInfoFromMemory(const void* data, size_t size, KWPictureInfo* out);

// The EXIF orientation tag of a JPEG (APP1 "Exif" segment); 0 when there is none or the data is
// not a JPEG. `found` (optional) tells a tag with value 0 from no tag.
int ReadExifOrientation(const void* data, size_t size, bool* found = nullptr);

// The first frame as RGBA; `info` (optional) gets what ReadInfo would.
HRESULT Decode(const std::u16string& path, KWBitmap* out, KWPictureInfo* info = nullptr);
HRESULT Decode(const std::string& utf8Path, KWBitmap* out, KWPictureInfo* info = nullptr);
HRESULT DecodeFromMemory(const void* data, size_t size, KWBitmap* out, KWPictureInfo* info = nullptr);

// The transform code for an EXIF orientation: 1->0, 2->5, 3->2, 4->4, 5->6, 6->1, 7->7, 8->3;
// -1 for any other value.
int OrientationToTransform(int orientation);
// Applies a transform code; E_INVALIDARG for an unknown code or a bitmap whose pixel count does
// not match its size. `out` may be `&in`.
HRESULT Transform(const KWBitmap& in, int transform, KWBitmap* out);

// Writes the bitmap as JPEG (quality 1..100), PNG or BMP; KW_E_UNSUPPORTEDFORMAT for other
// formats. The file is created or replaced.
HRESULT Encode(const KWBitmap& bitmap, KWPictureFormat format, const std::u16string& path, int jpegQuality = 95);
HRESULT Encode(const KWBitmap& bitmap, KWPictureFormat format, const std::string& utf8Path, int jpegQuality = 95);
HRESULT EncodeToMemory(const KWBitmap& bitmap, KWPictureFormat format, std::vector<uint8_t>* out,
                       int jpegQuality = 95);

// Decodes `source`, applies its EXIF orientation and writes the upright picture to `target` in
// the source's format. E_FAIL when the source has no orientation tag or its value is 0 or above
// 8 (nothing is written then); the other errors as above.
HRESULT WriteUprightCopy(const std::u16string& source, const std::u16string& target);
}  // namespace KWPicture
