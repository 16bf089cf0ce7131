#include "client/basalt/KWLog.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "client/basalt/KWString.h"

namespace {

// The environment is read once: getenv must not race a setenv, and nobody changes it later.
bool StderrWanted() {
  static const bool wanted = std::getenv("TROVARY_LOG") != nullptr;
  return wanted;
}

void DefaultSink(const KWLogLine& line) {
  if (!StderrWanted()) return;
  std::string out =
      "[" + std::to_string(line.record.level) + "][" + KWToUtf8(line.tag) + "] " + line.text + "\n";
  // One write per line keeps lines of different threads whole.
  std::fwrite(out.data(), 1, out.size(), stderr);
}

struct SinkSlot {
  std::recursive_mutex mutex;
  std::shared_ptr<const KWLogSink::Sink> sink;
};

SinkSlot& Slot() {
  static SinkSlot* slot = new SinkSlot;  // never destroyed: threads may log during exit
  return *slot;
}

}  // namespace

void KWLog_DoKWLogVW(const KWLogRecord* record, const char16_t* moduleTag, const char16_t* format,
                     va_list args) {
  KWLogLine line;
  if (record) {
    line.record = *record;
    if (record->file) line.file = record->file;
    if (record->function) line.function = record->function;
  }
  // The copied record must not point into the caller's texts once the call has returned.
  line.record.file = nullptr;
  line.record.function = nullptr;
  if (moduleTag) line.tag = moduleTag;
  line.text = KWFormatWideToUtf8V(format, args);

  SinkSlot& slot = Slot();
  // The sink runs under the lock so that once SetSink returns the old sink is never called again
  // (a test's capture may be gone). The lock is recursive so that a sink may log or replace itself;
  // the shared copy keeps a sink alive while it runs even if it replaces itself.
  std::lock_guard<std::recursive_mutex> lock(slot.mutex);
  const std::shared_ptr<const KWLogSink::Sink> sink = slot.sink;
  if (sink)
    (*sink)(line);
  else
    DefaultSink(line);
}

namespace KWLogSink {

void SetSink(Sink sink) {
  std::shared_ptr<const Sink> next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  SinkSlot& slot = Slot();
  std::lock_guard<std::recursive_mutex> lock(slot.mutex);
  slot.sink.swap(next);
  // `next` (the old sink) is released here, or later by a running call that still holds it.
}

}  // namespace KWLogSink
