// How a manager finds its logic classes: every class is registered with the platform core as an
// extension of the provider interface, and its extension object hands out its provider; each
// provider answers its content type code and its logic. The first provider of a type wins.
#pragma once

#include <map>
#include <vector>

#include "client/basalt/KWCore.h"
#include "core/base/KWCoreServices.h"

// Fills `logics` from the providers of the extension point of Provider. With `counted` the
// providers hand out their logic with a reference, which the map adopts (or drops for a type
// already served); otherwise the map takes its own.
template <class Provider, class Logic>
void BuildLogicMapFromProviders(std::map<DWORD, CKWComPtr<Logic>>& logics, bool counted) {
  CKWComPtr<IKWExtensionPoint> point;
  if (!CoreGetExtensionPoint(KW_IID(Provider), &point) || !point) return;
  CKWComPtr<IKWArray> entries;
  if (FAILED(point->QueryExtensions(0, nullptr, &entries)) || !entries) return;

  std::vector<CKWComPtr<Provider>> providers;
  const size_t count = entries->GetCount();
  for (size_t i = 0; i < count; ++i) {
    CKWComPtr<IKWExtension> entry;
    if (FAILED(entries->GetInterface(i, KW_IID(IKWExtension), reinterpret_cast<void**>(&entry))) || !entry)
      break;
    CKWComPtr<Provider> provider;
    if (FAILED(entry->GetExtension(KW_IID(Provider), 0, 0, reinterpret_cast<void**>(&provider))) || !provider)
      continue;
    providers.push_back(provider);
  }

  for (const CKWComPtr<Provider>& provider : providers) {
    DWORD type = 0;
    Logic* logic = nullptr;
    if (FAILED(provider->Invoke(&type, &logic))) continue;
    CKWComPtr<Logic> held;
    if (counted)
      held.Attach(logic);
    else
      held = logic;
    // A null logic still takes the type's place.
    if (logics.find(type) == logics.end()) logics.emplace(type, held);
  }
}
