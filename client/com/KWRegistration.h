// The registration store behind DllRegisterServer: class id -> ProgIDs, description and the
// module that serves it. It is a text file under the client's data folder
// ("<data>/registry/classes.reg"), not a system registry; every call reads and rewrites it, so
// two processes on one data folder see each other's registrations.
#pragma once

#include <string>
#include <vector>

#include "client/com/KWGuid.h"

struct KWClassRegistration {
  CLSID clsid = GUID_NULL;
  std::string progId;                    // "Name.Name.1"
  std::string versionIndependentProgId;  // "Name.Name"
  std::string description;               // "Name Object"
  std::string modulePath;                // the shared library that serves the class
};

namespace KWRegistry {
// Adds or replaces the registration of the class id.
HRESULT RegisterClass(const KWClassRegistration& reg);
// Removes the class id; S_FALSE when it was not registered.
HRESULT UnregisterClass(REFCLSID clsid);
bool LookupClass(REFCLSID clsid, KWClassRegistration* out);
bool LookupProgId(const std::string& progId, CLSID* out);
std::vector<KWClassRegistration> ListClasses();
// The store's file path (for messages and tests).
std::string StorePath();
}  // namespace KWRegistry
