// What DllRegisterServer writes for each class: ProgID "Name.Name.1" with the second copy cut
// so the ProgID stays within 39 characters, version-independent ProgID "Name.Name" (the same,
// without ".1"), description "Name Object".
#pragma once

#include <cstddef>
#include <string>

#include "client/com/KWClassFactory.h"
#include "client/com/KWRegistration.h"

inline constexpr size_t kMaxProgIdLength = 39;

// Class names longer than kMaxClassNameLength (ClassMap.h) leave no room for the second copy;
// they get an empty one, and RegisterClassMap refuses them.
KWClassRegistration BuildClassRegistration(const std::string& className, REFCLSID clsid,
                                           const std::string& modulePath);

// Registers every class of the map as served by `modulePath`, in one rewrite of the store.
// Registering again replaces the same lines, so a second call changes nothing.
HRESULT RegisterClassMap(const KWClassEntry* map, size_t count, const std::string& modulePath);
// Removes every class of the map; S_OK also when none was registered.
HRESULT UnregisterClassMap(const KWClassEntry* map, size_t count);
