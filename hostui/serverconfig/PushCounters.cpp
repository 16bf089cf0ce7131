/*
 * Keeps click and show counts as packed numbers in arrays of one configuration section. Both
 * functions open the section, look for the id's entry and work on its high half; the reader
 * changes nothing, while the increment writes the entry back and commits.
 */
#include "hostui/serverconfig/PushCounters.h"

#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"

namespace {

constexpr DWORD kIdMask = 0xFFFF;
constexpr DWORD kMaxCount = 0xFFFF;

bool OpenSection(CKWComPtr<IKWConfigService>& service, CKWComPtr<IKWData>& section) {
  return GetConfigService(&service) && service && SUCCEEDED(service->OpenSection(kTrovaryConfigSection, &section)) &&
         section;
}

// The index of the id's entry, or -1.
long FindEntry(IKWArray* entries, DWORD id) {
  // Both sides are masked, so id 0x12345 finds the entry stored for 0x2345.
  for (size_t i = 0, n = entries->GetCount(); i < n; ++i)
    if ((entries->GetDWord(i) & kIdMask) == (id & kIdMask)) return static_cast<long>(i);
  return -1;
}

}  // namespace

bool PushCountBelow(const char* arrayKey, DWORD id, DWORD limit) {
  CKWComPtr<IKWConfigService> service;
  CKWComPtr<IKWData> section;
  if (!OpenSection(service, section)) return true;
  CKWComPtr<IKWArray> entries;
  if (FAILED(section->GetArray(arrayKey, &entries)) || !entries) return true;
  const long at = FindEntry(entries, id);
  if (at < 0) return true;
  // Entry 0x00032345 holds count 3 for id 0x2345: below a limit of 4, but not below 3.
  return (entries->GetDWord(static_cast<size_t>(at)) >> 16) < limit;
}

void PushCountIncrement(const char* arrayKey, DWORD id) {
  CKWComPtr<IKWConfigService> service;
  CKWComPtr<IKWData> section;
  if (!OpenSection(service, section)) return;
  CKWComPtr<IKWArray> entries;
  if (FAILED(section->GetOrCreateArray(arrayKey, &entries)) || !entries) return;
  const long at = FindEntry(entries, id);
  if (at < 0) {
    entries->AddDWord((id & kIdMask) | 0x10000);
  } else {
    DWORD count = entries->GetDWord(static_cast<size_t>(at)) >> 16;
    // One more step from 0xFFFF would be shifted out of the 32 bits and leave the count at 0.
    if (count < kMaxCount) ++count;
    entries->SetAt(static_cast<size_t>(at), KWValue::FromDWord((count << 16) | (id & kIdMask)));
  }
  // The section is marked as modified before the commit.
  section->SetModified(true);
  service->CommitSection(kTrovaryConfigSection);
}
