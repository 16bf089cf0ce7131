// The module's classes made available through the platform core, as the client's object factory
// has them: every entry of the given folders' class tables but those left out, registered for the
// life of this object. A test registers the tables of the folders it links.
#pragma once

#include <algorithm>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/com/KWClassFactory.h"
#include "core/base/KWClassEntries.h"
#include "core/base/KWModuleObjects.h"

class ModuleClassesOnCore {
 public:
  ModuleClassesOnCore(IKWCore* core, const std::vector<KWClassTable>& tables, std::vector<CLSID> leftOut = {})
      : core_(core) {
    for (const KWClassTable& table : tables) {
      for (size_t i = 0; i < table.count; ++i) {
        const KWClassEntry& entry = table.entries[i];
        if (std::find(leftOut.begin(), leftOut.end(), *entry.clsid) != leftOut.end()) continue;
        CKWComPtr<IClassFactory> factory;
        if (SUCCEEDED(KWCreateClassFactory(entry, KWModuleObjects(), &factory)) &&
            SUCCEEDED(core_->RegisterClassFactory(*entry.clsid, factory)))
          registered_.push_back(*entry.clsid);
      }
    }
  }
  ~ModuleClassesOnCore() {
    for (const CLSID& clsid : registered_) core_->UnregisterClassFactory(clsid);
  }
  ModuleClassesOnCore(const ModuleClassesOnCore&) = delete;
  ModuleClassesOnCore& operator=(const ModuleClassesOnCore&) = delete;

 private:
  IKWCore* core_;
  std::vector<CLSID> registered_;
};
