// Cuts a wide text so that its UTF-8 form fits a byte limit, always between characters.
#pragma once

#include <cstddef>

#include "client/basalt/KWString.h"

// The longest head of `text` whose UTF-8 form takes at most `maxBytes` bytes; a surrogate pair
// is one character of four bytes and is kept or dropped whole.
CKWStringW CutToUtf8Bytes(const CKWStringW& text, size_t maxBytes);
