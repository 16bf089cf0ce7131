// The client's string table: text keys to UI texts, read from a UTF-8 file of "key=value"
// lines (blank lines and lines starting with '#' are skipped; "\n" in a value is a line break).
// Lines may end in CRLF. The key is trimmed; the value is everything after the first '=', as
// written, so it may hold '=' and leading or trailing spaces. A later line wins over an earlier.
#pragma once

#include <string>

#include "client/basalt/KWString.h"

// The text of `key`, or an empty string when the table lacks it. `module` names the resource
// module ("platform"); one table serves every module here.
CKWStringW KWLoadString(const char16_t* key, const char16_t* module);

namespace KWStringTable {
// Loads (adding to / replacing entries of) the table; false when the file cannot be read.
bool LoadFile(const std::string& path);
void Set(const char16_t* key, const char16_t* text);
void Clear();
}  // namespace KWStringTable
