// The module's log calls. Every call hands the client's log the fixed texts "file" and "func" in
// place of a source file and a function, the caller's line, a level (kLogProgress, kLogDetail) and
// a module tag; formats are the client's wide printf (see KWString.h).
#pragma once

#include <cstdarg>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"
#include "core/codes/LogLevels.h"

inline constexpr char16_t kTrovaryLogTag[] = u"Trovary";

void WriteLogV(const char16_t* file, int line, const char16_t* function, DWORD level,
               const char16_t* moduleTag, const char16_t* format, va_list args);
void WriteLog(const char16_t* file, int line, const char16_t* function, DWORD level,
              const char16_t* moduleTag, const char16_t* format, ...);

// For a call whose first argument is a string object: it is passed on as its text and lives until
// the line is written.
template <class... Rest>
void WriteLogStrArg(const char16_t* file, int line, const char16_t* function, DWORD level,
                    const char16_t* moduleTag, const char16_t* format, CKWStringW first, Rest... rest) {
  WriteLog(file, line, function, level, moduleTag, format, first.c_str(), rest...);
}

// Call sites: TROVARY_LOG(kLogProgress, u"CKWFoo::Bar!done[dwLocalID=%d]", lid);
#define TROVARY_LOG_TAG(tag, level, ...) WriteLog(u"file", __LINE__, u"func", (level), (tag), __VA_ARGS__)
#define TROVARY_LOG(level, ...) TROVARY_LOG_TAG(kTrovaryLogTag, (level), __VA_ARGS__)
