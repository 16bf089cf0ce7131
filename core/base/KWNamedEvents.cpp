/*
 * Turns the text of a raising call into an event name and gathers the listeners the core holds
 * under that name.
 */
#include "core/base/KWNamedEvents.h"

#include "client/basalt/KWCore.h"
#include "client/basalt/KWData.h"
#include "core/base/KWCoreServices.h"

void KWEventNameFromText(const char16_t* eventText, char16_t* name, size_t size) {
  if (!name || size == 0) return;
  size_t n = 0;
  if (eventText) {
    // Stopping at n + 1 keeps a unit for the terminator: with size 4, "OnLoad(x)" gives "OnL".
    while (n + 1 < size && eventText[n] && eventText[n] != u'(') {
      name[n] = eventText[n];
      ++n;
    }
  }
  name[n] = 0;
}

void KWCollectListeners(REFIID iid, DWORD flags, const char16_t* name, std::vector<void*>& out) {
  out.clear();
  CKWComPtr<IKWExtensionPoint> point;
  if (!CoreGetExtensionPoint(iid, &point) || !point) return;
  CKWComPtr<IKWArray> entries;
  if (FAILED(point->QueryExtensions(flags, name, &entries)) || !entries) return;
  const size_t count = entries->GetCount();
  for (size_t i = 0; i < count; ++i) {
    CKWComPtr<IKWExtension> entry;
    if (FAILED(entries->GetInterface(i, KW_IID(IKWExtension), reinterpret_cast<void**>(&entry))) || !entry)
      break;
    void* listener = nullptr;
    entry->GetExtension(iid, 0, 0, &listener);
    // The reference obtained here passes to the caller; GetListenersOf attaches it without adding
    // another.
    if (listener) out.push_back(listener);
  }
}
