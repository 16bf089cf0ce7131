// Typed reads from an item tree with the defaults the store and the views expect.
#pragma once

#include <cstdint>

#include "client/basalt/KWData.h"

// 0xFFFFFFFF when the key is missing.
DWORD GetDataDword(IKWData* data, const char* key);
// Empty when missing.
void GetDataString(CKWStringW& out, IKWData* data, const char* key);
// 0 when missing.
uint64_t GetDataU64(IKWData* data, const char* key);
// Items of the social space name their author by text.
BOOL HasStrAuthor(IKWData* item);
