/*
 * Brings the module's classes up inside the host in dependency order and takes them down again.
 * Factories come first, because the later steps make their objects through the core by class id.
 * Logic objects are then picked by class name prefix and offered as extensions, and managers are
 * picked by exact class name and offered as services. What has started is recorded in the members,
 * which Stop walks backwards, so a start that failed halfway is undone by the same code as a
 * complete one.
 */
#include "host/CollectionSession.h"

#include <cstdio>

#include "client/basalt/KWModuleObject.h"
#include "host/ModuleLibrary.h"
#include "public/IKWGroupCollectionLogic.h"
#include "public/ITrovaryLogicProvider.h"

namespace {

// These names are compared with the text before the first dot of a class's progId, so renaming a
// class in the module's registration means changing it here too.
constexpr const char* kManagerClass = "CTrovaryMgr";
constexpr const char* kLogicClassPrefix = "CLogic4";
constexpr const char* kDraftsManagerClass = "CKWAppHtmlDraftsMgr";
constexpr const char* kGroupManagerClass = "CGroupCollectionMgr";
constexpr const char* kGroupLogicClassPrefix = "CGroupLogic4";

// "Name.Name.1" -> "Name"
std::string ClassName(const KWClassRegistration& c) { return c.progId.substr(0, c.progId.find('.')); }

// The text takes 11 characters with its terminator, as in "0x80004005" for E_FAIL, so it fits the
// buffer.
std::string HrText(HRESULT hr) {
  char buf[16];
  snprintf(buf, sizeof(buf), "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

}  // namespace

// The core is kept as a plain pointer and the module as a reference, so both must outlive the
// session: its destructor still calls into the core.
CCollectionSession::CCollectionSession(IKWCore* core, CModuleLibrary& module) : core_(core), module_(module) {}

CCollectionSession::~CCollectionSession() { Stop(); }

// The chain stops at the first step that fails and undoes nothing itself; what had started stays
// in the members until Stop or the destructor takes it down.
bool CCollectionSession::Start(const std::vector<KWClassRegistration>& classes) {
  // The group collections first: the personal store, made by the collection manager, starts its
  // new-store timers at once, and nothing should come between them and the host's first work.
  return RegisterFactories(classes) &&
         StartLogics(classes, kGroupLogicClassPrefix, KW_IID(IGroupLogicProvider), groupLogics_) &&
         StartGroupManager(classes) &&
         StartLogics(classes, kLogicClassPrefix, KW_IID(ITrovaryLogicProvider), logics_) &&
         StartManager(classes);
}

bool CCollectionSession::RegisterFactories(const std::vector<KWClassRegistration>& classes) {
  // The client's object factory serves the module's classes through their class objects.
  for (const KWClassRegistration& c : classes) {
    CKWComPtr<IClassFactory> factory;
    HRESULT hr = module_.getClassObject(c.clsid, KW_IID(IClassFactory), reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr) && factory) hr = core_->RegisterClassFactory(c.clsid, factory);
    if (FAILED(hr)) {
      HostFail("cannot offer the class " + ClassName(c) + " to the platform core: " + HrText(hr));
      return false;
    }
    // Recorded only after the core has accepted the factory, so Stop unregisters exactly the
    // classes that were registered.
    factories_.push_back(c.clsid);
  }
  return true;
}

bool CCollectionSession::StartLogics(const std::vector<KWClassRegistration>& classes, const char* prefix,
                                     REFIID provider, std::vector<Logic>& started) {
  for (const KWClassRegistration& c : classes) {
    const std::string name = ClassName(c);
    // rfind from position 0 finds the prefix only at the start of the name. A name that begins
    // with "CGroupLogic4" is therefore not taken for "CLogic4", although it contains "Logic4", and
    // the two passes never share a class.
    if (name.rfind(prefix, 0) != 0) continue;
    CKWComPtr<IKWModuleObject> object;
    HRESULT hr = core_->CreateObject(c.clsid, KW_IID(IKWModuleObject), reinterpret_cast<void**>(&object));
    if (SUCCEEDED(hr) && object) hr = object->Init();
    if (SUCCEEDED(hr)) hr = core_->RegisterExtension(provider, GUID_NULL, 0, object);
    if (FAILED(hr)) {
      HostFail("cannot start the logic " + name + ": " + HrText(hr));
      // This object is not in the started list yet, so StopLogics would not reach it and it has to
      // be shut down here. The logics started earlier in the loop stay listed for Stop.
      if (object) object->Uninit();
      return false;
    }
    started.push_back({name, CKWComPtr<IUnknown>(object.get())});
  }
  return true;
}

CKWComPtr<IUnknown> CCollectionSession::StartService(const std::vector<KWClassRegistration>& classes,
                                                     const char* className, REFIID service, const char* label) {
  for (const KWClassRegistration& c : classes) {
    if (ClassName(c) != className) continue;
    CKWComPtr<IUnknown> object;
    // Asked for by the service's own interface id although it is held as IUnknown; users get the
    // typed interface back through As.
    HRESULT hr = core_->CreateObject(c.clsid, service, reinterpret_cast<void**>(&object));
    CKWComPtr<IKWModuleObject> module;
    if (SUCCEEDED(hr) && object) module = object.As<IKWModuleObject>();
    // The error reported is the creation's own when that failed, and E_NOINTERFACE when creation
    // succeeded but gave no object or one that cannot be initialised as a module object.
    hr = module ? module->Init() : (FAILED(hr) ? hr : E_NOINTERFACE);
    if (SUCCEEDED(hr)) hr = core_->RegisterService(service, object);
    if (FAILED(hr)) {
      HostFail(std::string("cannot start the ") + label + ": " + HrText(hr));
      if (module) module->Uninit();
      return nullptr;
    }
    printf("%s %s started\n", label, KWGuidToStringA(c.clsid).c_str());
    return object;
  }
  HostFail(std::string("the module registered no ") + label);
  return nullptr;
}

// A service that never started is null and is skipped. The service is withdrawn before Uninit, so
// nobody can look it up in the core while it shuts down.
void CCollectionSession::StopService(CKWComPtr<IUnknown>& object, REFIID service) {
  if (!object) return;
  core_->UnregisterService(service);
  if (CKWComPtr<IKWModuleObject> module = object.As<IKWModuleObject>()) module->Uninit();
  object.Release();
}

// When the drafts manager fails, the collection manager stays started and held in manager_, and
// Stop takes it down.
bool CCollectionSession::StartManager(const std::vector<KWClassRegistration>& classes) {
  manager_ = StartService(classes, kManagerClass, KW_IID(ITrovaryMgr), "collection manager");
  if (!manager_) return false;
  // The editors commit their drafts through the drafts manager, which works on the collection
  // manager's store: it comes up after it and goes down before it.
  drafts_ = StartService(classes, kDraftsManagerClass, KW_IID(IKWDraftsCommitService), "drafts manager");
  return drafts_ != nullptr;
}

bool CCollectionSession::StartGroupManager(const std::vector<KWClassRegistration>& classes) {
  groupManager_ = StartService(classes, kGroupManagerClass, KW_IID(IGroupCollectionMgr), "group manager");
  return groupManager_ != nullptr;
}

// Asks each started logic for its provider through the extension interface, the way a user of the
// logics would, and has the provider name its type. A logic that gives no provider, or whose
// provider serves nothing, is still listed with a dash, so the printed counts match the lines
// below them.
void CCollectionSession::PrintContentTypes() const {
  printf("content types served: %zu\n", logics_.size());
  for (const Logic& logic : logics_) {
    CKWComPtr<IKWExtension> extension = logic.object.As<IKWExtension>();
    CKWComPtr<ITrovaryLogicProvider> provider;
    if (extension)
      extension->GetExtension(KW_IID(ITrovaryLogicProvider), 0, 0, reinterpret_cast<void**>(&provider));
    DWORD type = 0;
    IKWCollectionLogic* served = nullptr;
    if (provider && SUCCEEDED(provider->Invoke(&type, &served)) && served)
      printf("  %u  %s\n", type, logic.name.c_str());
    else
      printf("  -  %s (no provider)\n", logic.name.c_str());
  }
  printf("group content types served: %zu\n", groupLogics_.size());
  for (const Logic& logic : groupLogics_) {
    CKWComPtr<IKWExtension> extension = logic.object.As<IKWExtension>();
    CKWComPtr<IGroupLogicProvider> provider;
    if (extension) extension->GetExtension(KW_IID(IGroupLogicProvider), 0, 0, reinterpret_cast<void**>(&provider));
    DWORD type = 0;
    CKWComPtr<IKWGroupCollectionLogic> served;
    if (provider && SUCCEEDED(provider->Invoke(&type, &served)) && served)
      printf("  %u  %s\n", type, logic.name.c_str());
    else
      printf("  -  %s (no provider)\n", logic.name.c_str());
  }
}

// Goes from the last started to the first. Each logic is withdrawn as an extension before its
// Uninit, so the core no longer offers it once it is shut down.
void CCollectionSession::StopLogics(std::vector<Logic>& started, REFIID provider) {
  for (auto it = started.rbegin(); it != started.rend(); ++it) {
    core_->UnregisterExtension(provider, it->object);
    if (CKWComPtr<IKWModuleObject> module = it->object.As<IKWModuleObject>()) module->Uninit();
  }
  started.clear();
}

// Mirrors Start step by step: the managers go before the logics they were started after, and the
// factories go last. It can run after a partial start, since null services and empty lists are
// passed over.
void CCollectionSession::Stop() {
  StopService(drafts_, KW_IID(IKWDraftsCommitService));
  StopService(manager_, KW_IID(ITrovaryMgr));
  StopLogics(logics_, KW_IID(ITrovaryLogicProvider));
  StopService(groupManager_, KW_IID(IGroupCollectionMgr));
  StopLogics(groupLogics_, KW_IID(IGroupLogicProvider));
  for (const CLSID& clsid : factories_) core_->UnregisterClassFactory(clsid);
  factories_.clear();
}
