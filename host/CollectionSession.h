// The collection module running inside the host as the client runs it: the module's classes in
// the platform core's object factory, the per-type logic objects (personal and group) started
// and offered as logic providers, the collection manager, the drafts manager and the group
// manager made by their class ids, started and offered as services. Stop takes everything down again in the reverse
// order.
//
// The host thread is the UI thread: it runs the main loop while it waits for the module's work.
#pragma once

#include <string>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/com/KWRegistration.h"
#include "public/IGroupCollectionMgr.h"
#include "public/IKWDraftsCommitService.h"
#include "public/ITrovaryMgr.h"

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

  ITrovaryMgr* Manager() const { return manager_.As<ITrovaryMgr>().get(); }
  IGroupCollectionMgr* GroupManager() const { return groupManager_.As<IGroupCollectionMgr>().get(); }
  // The content types the started logic objects serve, with their class names.
  void PrintContentTypes() const;

 private:
  struct Logic {
    std::string name;
    CKWComPtr<IUnknown> object;
  };

  bool RegisterFactories(const std::vector<KWClassRegistration>& classes);
  // The classes whose name starts with `prefix`, offered as extensions of `provider`.
  bool StartLogics(const std::vector<KWClassRegistration>& classes, const char* prefix, REFIID provider,
                   std::vector<Logic>& started);
  // Makes the class named `className`, starts it and offers it as the service `service`; null
  // (and the reason written) when any step fails.
  CKWComPtr<IUnknown> StartService(const std::vector<KWClassRegistration>& classes, const char* className,
                                   REFIID service, const char* label);
  void StopService(CKWComPtr<IUnknown>& object, REFIID service);
  bool StartManager(const std::vector<KWClassRegistration>& classes);
  bool StartGroupManager(const std::vector<KWClassRegistration>& classes);
  void StopLogics(std::vector<Logic>& started, REFIID provider);

  IKWCore* core_;
  CModuleLibrary& module_;
  std::vector<CLSID> factories_;
  std::vector<Logic> logics_;
  std::vector<Logic> groupLogics_;
  // Each is the object as offered under its service id.
  CKWComPtr<IUnknown> manager_;
  CKWComPtr<IUnknown> drafts_;
  CKWComPtr<IUnknown> groupManager_;
};
