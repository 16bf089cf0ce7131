// Picture files as the collect actions and the store see them: their size in pixels and the
// upright copy of a photo that carries an EXIF orientation.
#pragma once

#include "client/basalt/KWString.h"

// Writes the picture's size; nothing is written when the file is no readable picture.
void GetImageFileSize(const CKWStringW& path, DWORD* width, DWORD* height);
// 0 when `target` now holds the upright copy of `source` in the source's format; E_FAIL when the
// source is no picture, carries no orientation (or 0, or above 8) or cannot be re-encoded, in
// which case the caller stores the file as it is. The target may be an alias path.
HRESULT ConvertImageFile(const CKWStringW& source, const CKWStringW& target);
