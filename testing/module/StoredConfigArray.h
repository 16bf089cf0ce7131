// Reads a number array of the module's configuration section ("TrovaryConfig"), as the pushed
// tips' counters keep it: empty when the service, the section or the array is missing.
#pragma once

#include <vector>

#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"

inline std::vector<DWORD> StoredConfigArray(const char* key) {
  CKWComPtr<IKWConfigService> service;
  CKWComPtr<IKWData> section;
  std::vector<DWORD> entries;
  if (!GetConfigService(&service) || FAILED(service->OpenSection(kTrovaryConfigSection, &section))) return entries;
  CKWComPtr<IKWArray> array;
  if (FAILED(section->GetArray(key, &array)) || !array) return entries;
  for (size_t i = 0; i < array->GetCount(); ++i) entries.push_back(array->GetDWord(i));
  return entries;
}
