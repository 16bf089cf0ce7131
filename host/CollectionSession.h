// The collection module running inside the host as the client runs it: the module's classes in
// the platform core's object factory, the per-type logic objects started and offered as logic
// providers, the collection manager made by its class id, started and offered as a service.
// Stop takes everything down again in the reverse order.
//
// The host thread is the UI thread: it runs the main loop while it waits for the module's work.
#pragma once

#include <string>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/com/KWRegistration.h"
#include "module/public/ITrovaryMgr.h"

class CModuleLibrary;

class CCollectionSession {
 public:
  CCollectionSession(IKWCore* core, CModuleLibrary& module);
  ~CCollectionSession();
  CCollectionSession(const CCollectionSession&) = delete;
  CCollectionSession& operator=(const CCollectionSession&) = delete;

  // `classes`: the module's registered classes.
  bool Start(const std::vector<KWClassRegistration>& classes);
  void Stop();

  ITrovaryMgr* Manager() const { return manager_.get(); }
  // The content types the started logic objects serve, with their class names.
  void PrintContentTypes() const;

 private:
  struct Logic {
    std::string name;
    CKWComPtr<IUnknown> object;
  };

  bool RegisterFactories(const std::vector<KWClassRegistration>& classes);
  bool StartLogics(const std::vector<KWClassRegistration>& classes);
  bool StartManager(const std::vector<KWClassRegistration>& classes);

  IKWCore* core_;
  CModuleLibrary& module_;
  std::vector<CLSID> factories_;
  std::vector<Logic> logics_;
  CKWComPtr<ITrovaryMgr> manager_;
  bool serviceRegistered_ = false;
};
