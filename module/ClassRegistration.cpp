/*
 * Turns the class map into registry records, and takes the same classes out again by their CLSIDs.
 * Registration checks and collects all entries before it calls KWRegistry, so one bad entry means
 * that nothing is written.
 */
#include "module/ClassRegistration.h"

#include <vector>

#include "module/ClassMap.h"

KWClassRegistration BuildClassRegistration(const std::string& className, REFCLSID clsid,
                                           const std::string& modulePath) {
  // "Name" "." second ".1"
  const size_t fixed = className.size() + 3;
  // The second copy of the name is cut to fit: a name of 10 characters has 13 fixed ones, leaving
  // kMaxProgIdLength - 13. The test keeps the unsigned subtraction from wrapping.
  const size_t room = fixed < kMaxProgIdLength ? kMaxProgIdLength - fixed : 0;
  KWClassRegistration reg;
  reg.clsid = clsid;
  reg.versionIndependentProgId = className + "." + className.substr(0, room);
  reg.progId = reg.versionIndependentProgId + ".1";
  reg.description = className + " Object";
  reg.modulePath = modulePath;
  return reg;
}

HRESULT RegisterClassMap(const KWClassEntry* map, size_t count, const std::string& modulePath) {
  if (count == 0) return S_OK;
  if (!map) return E_INVALIDARG;
  if (modulePath.empty()) return SELFREG_E_CLASS;
  std::vector<KWClassRegistration> regs;
  regs.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const KWClassEntry& e = map[i];
    if (!e.clsid || !e.className) return SELFREG_E_CLASS;
    const std::string name = e.className;
    if (name.empty() || name.size() > kMaxClassNameLength) return SELFREG_E_CLASS;
    regs.push_back(BuildClassRegistration(name, *e.clsid, modulePath));
  }
  return KWRegistry::RegisterClasses(regs);
}

HRESULT UnregisterClassMap(const KWClassEntry* map, size_t count) {
  if (count && !map) return E_INVALIDARG;
  std::vector<CLSID> clsids;
  for (size_t i = 0; i < count; ++i)
    if (map[i].clsid) clsids.push_back(*map[i].clsid);
  if (clsids.empty()) return S_OK;
  HRESULT hr = KWRegistry::UnregisterClasses(clsids);
  // S_FALSE from the registry is reported as plain success.
  return hr == S_FALSE ? S_OK : hr;
}
