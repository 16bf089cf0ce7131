// The client's log call and its record. Tests install a capture to read the lines.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>

#include "client/com/KWTypes.h"

struct KWLogRecord {
  const char16_t* file = nullptr;
  DWORD line = 0;
  const char16_t* function = nullptr;
  DWORD level = 0;
  DWORD threadId = 0;
  DWORD tickCount = 0;
  int64_t wallTime = 0;     // seconds since 1970
  int64_t perfStamp = 0;    // high-resolution stamp; only levels 4 and up carry one
};

// Formats with the wide printf of CKWStringW::Format and hands the line to the log sink.
void KWLog_DoKWLogVW(const KWLogRecord* record, const char16_t* moduleTag, const char16_t* format, va_list args);

// One written line as the capture sees it. The copied record's file and function pointers are
// null (they pointed into the caller's texts); read `file` and `function` instead.
struct KWLogLine {
  KWLogRecord record;
  std::u16string file;
  std::u16string function;
  std::u16string tag;
  std::string text;  // UTF-8
};

namespace KWLogSink {
using Sink = std::function<void(const KWLogLine&)>;
// Replaces the sink; an empty sink restores the default (stderr when TROVARY_LOG is set in the
// environment, else nothing).
void SetSink(Sink sink);
}  // namespace KWLogSink
