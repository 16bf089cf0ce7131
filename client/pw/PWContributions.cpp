/*
 * Walks one extension point and collects its callbacks with their ids. Failing to reach the core,
 * the point or its entries gives an empty list. An entry that yields no callback is skipped and
 * the walk goes on.
 */
#include "client/pw/PWContributions.h"

std::vector<PWContribution> PWContributionsAt(REFGUID point) {
  std::vector<PWContribution> found;
  CKWComPtr<IKWCore> core;
  CKWComPtr<IKWExtensionPoint> at;
  CKWComPtr<IKWArray> entries;
  if (FAILED(Util::Core::GetPlatformCore(&core)) || !core || FAILED(core->GetExtensionPoint(point, &at)) || !at ||
      FAILED(at->QueryExtensions(0, nullptr, &entries)) || !entries)
    return found;
  for (size_t i = 0; i < entries->GetCount(); ++i) {
    CKWComPtr<IKWExtension> entry;
    PWContribution contribution;
    if (FAILED(entries->GetInterface(i, KW_IID(IKWExtension), reinterpret_cast<void**>(&entry))) || !entry ||
        FAILED(entry->GetExtension(KW_IID(IKWExtensionCallback), 0, 0,
                                   reinterpret_cast<void**>(&contribution.callback))) ||
        !contribution.callback)
      continue;
    const CKWComPtr<IKWExtensionRegistration> registration = entry.As<IKWExtensionRegistration>();
    // An entry without the registration interface is still listed, under id 0.
    contribution.id = registration ? registration->GetRegistrationId() : 0;
    found.push_back(std::move(contribution));
  }
  return found;
}
