// The module's classes made available through the platform core, as the client's object factory
// has them: every entry of the class map but those left out, registered for the life of this
// object.
#pragma once

#include <algorithm>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/com/KWClassFactory.h"
#include "core/base/KWModuleObjects.h"
#include "module/ClassMap.h"

class ModuleClassesOnCore {
 public:
  explicit ModuleClassesOnCore(IKWCore* core, std::vector<CLSID> leftOut = {}) : core_(core) {
    size_t count = 0;
    const KWClassEntry* map = TrovaryClassMap(&count);
    for (size_t i = 0; i < count; ++i) {
      if (std::find(leftOut.begin(), leftOut.end(), *map[i].clsid) != leftOut.end()) continue;
      CKWComPtr<IClassFactory> factory;
      if (SUCCEEDED(KWCreateClassFactory(map[i], KWModuleObjects(), &factory)) &&
          SUCCEEDED(core_->RegisterClassFactory(*map[i].clsid, factory)))
        registered_.push_back(*map[i].clsid);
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
