// Named events: an operation raises an event of one of the event interfaces to every listener
// that the platform core holds for it. Each raising site carries the text of its call
// ("OnLoadDataEvent(eLoadData_Success, pData)"); the event name is that text up to the first "(".
//
//   FireTrovaryEvent(u"OnRefleshFolder(TROVARY::FOLDERID_ALL)",
//                    [&](ITrovaryEvents* l) { l->OnRefleshFolder(TROVARY::FOLDERID_ALL); });
//
// Listeners are called synchronously in the order the core reports them; their results are
// ignored. Arguments are built before and released after the raise; a listener that keeps a tree
// takes its own reference.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "client/basalt/KWReportListener.h"
#include "client/com/KWUnknown.h"
#include "public/ITrovaryEvents.h"
#include "public/ITrovaryFileEvents.h"

// The size of the event-name buffer, in wide characters with the terminator.
inline constexpr size_t kEventNameSize = 512;

// Copies the text up to its first "(" (or all of it) into `name`, cut to fit `size` units.
void KWEventNameFromText(const char16_t* eventText, char16_t* name, size_t size);

// The listeners of interface `iid` (counted, each already of that interface) in core order: the
// entries of the extension point under (flags, name) that answer the interface. Stops at the
// first entry that cannot be fetched; entries that do not answer the interface are skipped.
void KWCollectListeners(REFIID iid, DWORD flags, const char16_t* name, std::vector<void*>& out);

template <class I>
void GetListenersOf(std::vector<CKWComPtr<I>>& out, DWORD flags, const char16_t* name) {
  out.clear();
  std::vector<void*> found;
  KWCollectListeners(KW_IID(I), flags, name, found);
  out.reserve(found.size());
  for (void* p : found) {
    out.emplace_back();
    out.back().Attach(static_cast<I*>(p));
  }
}

inline void GetTrovaryEventListeners(std::vector<CKWComPtr<ITrovaryEvents>>& out, DWORD flags,
                                     const char16_t* name) {
  GetListenersOf(out, flags, name);
}
inline void GetEventListeners(std::vector<CKWComPtr<ITrovaryFileEvents>>& out, DWORD flags,
                              const char16_t* name) {
  GetListenersOf(out, flags, name);
}
inline void GetReportListeners(std::vector<CKWComPtr<IKWReportListener>>& out, DWORD flags,
                               const char16_t* name) {
  GetListenersOf(out, flags, name);
}

// Raises an event of interface I: `call` runs once per listener with the listener.
template <class I, class F>
void FireEvent(const char16_t* eventText, F&& call) {
  char16_t name[kEventNameSize];
  KWEventNameFromText(eventText, name, kEventNameSize);
  std::vector<CKWComPtr<I>> listeners;
  GetListenersOf(listeners, 0, name);
  for (const CKWComPtr<I>& listener : listeners) call(listener.get());
}

template <class F>
void FireTrovaryEvent(const char16_t* eventText, F&& call) {
  FireEvent<ITrovaryEvents>(eventText, std::forward<F>(call));
}
template <class F>
void FireTrovaryFileEvent(const char16_t* eventText, F&& call) {
  FireEvent<ITrovaryFileEvents>(eventText, std::forward<F>(call));
}
template <class F>
void FireReportEvent(const char16_t* eventText, F&& call) {
  FireEvent<IKWReportListener>(eventText, std::forward<F>(call));
}
