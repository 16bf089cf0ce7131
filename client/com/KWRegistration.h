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

// No data folder is set, so there is no store.
constexpr HRESULT KW_E_NODATAFOLDER = KW_HR(0x80070003u);
// The store could not be written (folder, temp file or rename failed).
constexpr HRESULT KW_E_WRITEFAULT = KW_HR(0x8007001Du);

namespace KWRegistry {
// Adds or replaces the registration of the class id (a null class id is E_INVALIDARG).
HRESULT RegisterClass(const KWClassRegistration& reg);
// Adds or replaces several at once, in one rewrite: all of them or, on failure, none.
HRESULT RegisterClasses(const std::vector<KWClassRegistration>& regs);
// Removes the class id; S_FALSE when it was not registered.
HRESULT UnregisterClass(REFCLSID clsid);
// Removes several at once; S_FALSE when none of them was registered.
HRESULT UnregisterClasses(const std::vector<CLSID>& clsids);
bool LookupClass(REFCLSID clsid, KWClassRegistration* out);
// Matches the ProgID or the version-independent ProgID, exactly.
bool LookupProgId(const std::string& progId, CLSID* out);
// In the order the classes were first registered; empty without a store.
std::vector<KWClassRegistration> ListClasses();
// The store's file path (for messages and tests); empty when no data folder is set.
std::string StorePath();
}  // namespace KWRegistry
