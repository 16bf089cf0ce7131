// Device-independent bitmaps as the clipboard holds them (a 40-byte BITMAPINFOHEADER, then the
// rows, each padded to 4 bytes, bottom-up for a positive height): read into RGBA and written
// from it. Clipboard data is anyone's: a header that does not fit its bytes is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/pixora/KWPicture.h"

namespace KWPicture {
// 24- and 32-bit uncompressed DIBs; KW_E_NOTPICTURE for anything else or a short buffer.
HRESULT DecodeDib(const void* data, size_t size, KWBitmap* out);
// A 32-bit, bottom-up DIB of the bitmap.
HRESULT EncodeDib(const KWBitmap& bitmap, std::vector<uint8_t>* out);
}  // namespace KWPicture
