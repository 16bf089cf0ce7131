// The temporary picture files the image workers make from a page's picture JSON: their suffixes
// and their bytes. Everything here comes from the page, so suffixes are checked and decoded data
// is capped before a byte is written.
#pragma once

#include "client/basalt/KWString.h"

// The most bytes one picture may decode to (a picture file of this size counts as too large).
inline constexpr size_t kMaxTempPictureBytes = 0xA00000;

namespace TempImageFiles {
// A point and the page's "imgType": an empty type keeps the bare point, a type of 1 to 10 ASCII
// letters and digits gives ".type", anything else gives no suffix.
CKWStringW SuffixOfImgType(const CKWStringW& imgType);
// A point and the extension of the path's own file name, when it is 1 to 10 letters and digits;
// else no suffix.
CKWStringW SuffixOfFile(const CKWStringW& path);
// A new path in the temporary image folder with the suffix, as a plain path (empty when the
// folder is not mounted).
CKWStringW NewPlainPath(const CKWStringW& suffix);
// Decodes the standard Base64 text and writes it to a new file at the plain path. False, with
// nothing written, when it decodes to nothing or to more than kMaxTempPictureBytes; false when
// not every byte could be written (a partial file is removed).
bool WriteBase64(const CKWStringA& base64, const CKWStringW& path);
}  // namespace TempImageFiles
