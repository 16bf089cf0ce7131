// The system clipboard, in memory: one holder opens it at a time, empties it and puts data of
// formats on it, then closes it. Formats stay in the order they were first set; setting a format
// again replaces its data in place. Readers enumerate the formats and take the data of each.
// Process-wide and thread-safe.
#pragma once

#include <cstddef>
#include <vector>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"
#include "client/shell/KWClipFormats.h"
#include "client/shell/KWGlobalMemory.h"

namespace Shell {
namespace Clipboard {
// FALSE while it is open already, or while a test makes opening fail.
BOOL Open(DWORD ownerHwnd);
// Only while open.
BOOL Empty();
// Copies the bytes as the data of the format; only while open. Unicode text is UTF-16 units up
// to and with a terminating zero.
BOOL SetData(DWORD format, const void* data, size_t bytes);
// The block's bytes as the data of the format; the clipboard owns the block from then on (it is
// freed here). Only while open.
BOOL SetDataHandle(DWORD format, HGLOBAL block);
BOOL Close();

// The format after `format` in the order set (0: the first); 0 after the last.
DWORD EnumFormats(DWORD format);
size_t CountFormats();
// The data of a format; FALSE when the clipboard holds none of it.
BOOL GetData(DWORD format, std::vector<unsigned char>* bytes);
// A new global block with a copy of the data; null when the format is not there.
HGLOBAL GetDataHandle(DWORD format);
// The Unicode text on the clipboard (up to its first zero); FALSE when it holds none.
BOOL GetUnicodeText(CKWStringW* text);
BOOL HasFormat(DWORD format);
// Test switches: opening fails; everything forgotten.
void SetOpenFails(bool fails);
void Reset();
}  // namespace Clipboard
}  // namespace Shell
