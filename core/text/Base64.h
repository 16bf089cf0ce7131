// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
#pragma once

#include <cstddef>

#include "client/basalt/CKWCommPack.h"
#include "client/basalt/KWString.h"

// Empty text for a length below 1.
void Base64Encode(CKWStringW& out, const BYTE* data, int length);
// Bytes written; with capacity 0 nothing is written and the size to reserve,
// (length / 4 + 1) * 3, comes back. 0 when a group would not fit. An incomplete last group is
// ignored.
size_t Base64Decode(const CKWStringW& text, BYTE* out, size_t capacity);
// Decodes an 8-bit Base64 text byte by byte and appends every byte to the pack; padding gives
// no byte, and a last group without its padding still gives its bytes. Returns 0.
int Base64DecodeToPack(const CKWStringA& text, CKWCommPack& pack);
