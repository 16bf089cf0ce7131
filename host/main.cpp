// The console client: stands the client up, signs the demo user in, loads libtrovary.so through
// its four exports and walks it through registration and class objects, starts its logic objects
// and its collection manager as the client does (with --pull it pulls the server's list into the
// store, waits for a new store's own guide note and prints the opened window's rows, with
// --collect-link / --collect-voice / --collect-place / --collect-file / --collect-note it collects a link, a 7 s voice clip, a place, the chat's file or a chat text with
// a picture and sends it (the file it downloads back and compares), with --collect-chat-selection
// it collects a two-message selection of a chat through the extension manager, and prints the store; with
// --collect-group-link it collects a link into the first of the user's two groups, pulls both
// groups' lists and prints each group's items), stops them and unloads the module, printing what
// it did.
//
//   trovary_host [--data DIR] [--module PATH] [--strings FILE] [--server BASE_URL] [--pull]
//                [--collect-link URL] [--collect-voice] [--collect-place] [--collect-file]
//                [--collect-note] [--collect-chat-selection] [--collect-link-via-service URL]
//                [--local-service]
//                [--collector-host HOST] [--collect-group-link URL]
//
// Without --data the host makes a fresh folder under $TMPDIR (or /tmp) and keeps it.
// The module finds the collection server through the string table: --strings loads a table
// ("key=value" lines, e.g. URL_Trovary_CMD=...), --server sets its two server addresses to
// BASE_URL + "/trovary/cmd" and BASE_URL + "/trovary/upload".
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/com/KWEnvironment.h"
#include "client/basalt/KWStringTable.h"
#include "client/com/KWRegistration.h"
#include "client/granite/KWContact.h"
#include "client/granite/KWFaceService.h"
#include "client/pw/PWFramework.h"
#include "client/relay/Relay.h"
#include "client/services/IKWConfigService.h"
#include "client/services/IKWLoginKeyService.h"
#include "client/services/IKWMsgSchemaService.h"
#include "client/services/IKWOpReportService.h"
#include "client/services/IKWProntoEngineService.h"
#include "host/ListPull.h"
#include "host/WindowRows.h"
#include "host/ClientKeyDemo.h"
#include "host/ChatSelection.h"
#include "host/CollectionSession.h"
#include "host/GroupDemo.h"
#include "host/LocalService.h"
#include "host/ModuleLibrary.h"
#include "public/IKWGroupMainWndLogic.h"
#include "public/IKWDraftsCommitService.h"

void HostFail(const std::string& message) { fprintf(stderr, "trovary_host: %s\n", message.c_str()); }

namespace {

struct HostOptions {
  std::string dataFolder;
  std::string modulePath = TROVARY_MODULE_PATH;
  std::string stringTable;
  std::string serverBase;
  bool pull = false;
  std::string collectLink;
  bool collectVoice = false;
  bool collectPlace = false;
  bool collectFile = false;
  bool collectNote = false;
  bool collectChatSelection = false;
  std::string collectLinkViaService;
  bool localService = false;
  std::string collectorHost;
  std::string collectGroupLink;
};

constexpr const char* kUsage =
    "usage: trovary_host [--data DIR] [--module PATH] [--strings FILE] [--server BASE_URL] [--pull]"
    " [--collect-link URL] [--collect-voice] [--collect-place] [--collect-file]"
    " [--collect-note] [--collect-link-via-service URL] [--local-service] [--collector-host HOST]"
    " [--collect-group-link URL]";

void Fail(const std::string& message) { HostFail(message); }

std::string HrText(HRESULT hr) {
  char buf[16];
  snprintf(buf, sizeof(buf), "0x%08X", static_cast<unsigned>(hr));
  const char* name = hr == S_OK                        ? " (S_OK)"
                     : hr == S_FALSE                   ? " (S_FALSE)"
                     : hr == CLASS_E_CLASSNOTAVAILABLE ? " (CLASS_E_CLASSNOTAVAILABLE)"
                     : hr == KW_E_NODATAFOLDER         ? " (no data folder)"
                     : hr == KW_E_WRITEFAULT           ? " (store not writable)"
                                                       : "";
  return std::string(buf) + name;
}

bool ParseOptions(int argc, char** argv, HostOptions* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    bool* flag = arg == "--pull"            ? &options->pull
                 : arg == "--collect-voice" ? &options->collectVoice
                 : arg == "--collect-place" ? &options->collectPlace
                 : arg == "--collect-file"  ? &options->collectFile
                 : arg == "--collect-note"  ? &options->collectNote
                 : arg == "--collect-chat-selection" ? &options->collectChatSelection
                 : arg == "--local-service" ? &options->localService
                                            : nullptr;
    if (flag) {
      *flag = true;
      continue;
    }
    std::string* value = arg == "--data"      ? &options->dataFolder
                         : arg == "--module"  ? &options->modulePath
                         : arg == "--strings" ? &options->stringTable
                         : arg == "--server"  ? &options->serverBase
                         : arg == "--collect-link" ? &options->collectLink
                         : arg == "--collect-link-via-service" ? &options->collectLinkViaService
                         : arg == "--collector-host" ? &options->collectorHost
                         : arg == "--collect-group-link" ? &options->collectGroupLink
                                              : nullptr;
    if (!value || i + 1 >= argc) {
      Fail("unknown or incomplete option \"" + arg + "\"; " + kUsage);
      return false;
    }
    *value = argv[++i];
  }
  return true;
}

bool PrepareDataFolder(std::string* folder) {
  if (folder->empty()) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/trovary-host.XXXXXX";
    if (!mkdtemp(pattern.data())) {
      Fail("cannot make a data folder from " + pattern + ": " + strerror(errno));
      return false;
    }
    *folder = pattern;
  }
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (ec) {
    Fail("cannot create the data folder " + *folder + ": " + ec.message());
    return false;
  }
  return true;
}

// The client side the module expects: the data folder and the platform core.
class CHostClient {
 public:
  bool Start(const std::string& dataFolder) {
    KWClientEnv::SetDataFolder(dataFolder);
    HRESULT hr = KWCreatePlatformCore(&core_);
    if (FAILED(hr)) {
      Fail("cannot create the platform core: " + HrText(hr));
      return false;
    }
    Util::Core::SetPlatformCore(core_);
    return RegisterServices() && SignIn();
  }
  ~CHostClient() {
    Util::Core::SetPlatformCore(nullptr);
    loginKeys_.Release();
    core_.Release();
  }
  IKWCore* Core() const { return core_.get(); }

 private:
  bool RegisterServices() {
    CKWComPtr<IKWConfigService> config;
    CKWComPtr<IKWFaceShortcutService> shortcuts;
    CKWComPtr<IKWFaceManagerService> faces;
    CKWComPtr<IKWOpReportService> opReports;
    CKWComPtr<IKWMsgSchemaService> schema;
    CKWComPtr<IKWProntoEngineService> engine;
    const bool made = SUCCEEDED(KWCreateConfigService(&config)) && SUCCEEDED(KWCreateFaceShortcutService(&shortcuts)) &&
                      SUCCEEDED(KWCreateFaceManagerService(&faces)) && SUCCEEDED(KWCreateOpReportService(&opReports)) &&
                      SUCCEEDED(KWCreateLoginKeyService(&loginKeys_)) && SUCCEEDED(KWCreateMsgSchemaService(&schema)) &&
                      SUCCEEDED(KWCreateProntoEngineService(&engine));
    if (!made) {
      Fail("cannot create the client's services");
      return false;
    }
    core_->RegisterService(SID_KWConfigService, config);
    core_->RegisterService(SID_KWFaceShortcutService, shortcuts);
    core_->RegisterService(SID_KWFaceManagerService, faces);
    core_->RegisterService(SID_KWOpReportService, opReports);
    core_->RegisterService(SID_KWLoginKeyService, loginKeys_);
    core_->RegisterService(SID_KWMsgSchemaService, schema);
    core_->RegisterService(SID_KWProntoEngineService, engine);
    // The module's windows are built from its skin files.
    CKWComPtr<IPWSkinRoot> skin;
    if (SUCCEEDED(Util::PW::CreateSkinRoot(TROVARY_SKIN_DIR, &skin))) core_->RegisterService(SID_PWSkinRoot, skin);
    return true;
  }
  // The demo's user and the session key the client would have from its login.
  bool SignIn() {
    Util::Contact::SetSelfUin(kDemoUin);
    CKWComPtr<IKWLoginKeyStore> keys = loginKeys_.As<IKWLoginKeyStore>();
    static const char kKey[] = "demo-session-key";
    // The signature the client's web pages get: a demo value, as the session key.
    static const char kSign[] = "demo-value-added-sign-0123456789";
    if (!keys || FAILED(keys->SetKey("bufGatepass2SKey", kKey, sizeof(kKey) - 1)) ||
        FAILED(keys->SetKey("ValueAddedSign32", kSign, sizeof(kSign) - 1))) {
      Fail("cannot keep the session key");
      return false;
    }
    printf("signed in as %u\n", kDemoUin);
    AddDemoGroups();
    return true;
  }

  static constexpr DWORD kDemoUin = 10001;
  CKWComPtr<IKWCore> core_;
  CKWComPtr<IKWLoginKeyService> loginKeys_;
};

bool SameRegistrations(const std::vector<KWClassRegistration>& a, const std::vector<KWClassRegistration>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].clsid != b[i].clsid || a[i].progId != b[i].progId ||
        a[i].versionIndependentProgId != b[i].versionIndependentProgId ||
        a[i].description != b[i].description || a[i].modulePath != b[i].modulePath)
      return false;
  }
  return true;
}

// A count, not a list: a newcomer reads how many, and which ones failed where it matters.
void PrintClasses(const char* title, const std::vector<KWClassRegistration>& classes) {
  if (classes.empty()) {
    printf("%s: no classes registered\n", title);
    return;
  }
  printf("%s: %zu\n", title, classes.size());
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The classes of the store that this module serves.
std::vector<KWClassRegistration> ModuleClasses(const std::string& modulePath) {
  std::vector<KWClassRegistration> mine;
  for (KWClassRegistration& c : KWRegistry::ListClasses())
    if (c.modulePath == modulePath) mine.push_back(std::move(c));
  return mine;
}

bool RegisterTwice(CModuleLibrary& module) {
  HRESULT hr = module.registerServer();
  printf("DllRegisterServer: %s\n", HrText(hr).c_str());
  if (FAILED(hr)) {
    Fail("registration failed (store " + KWRegistry::StorePath() + ")");
    return false;
  }
  const std::vector<KWClassRegistration> first = KWRegistry::ListClasses();
  PrintClasses("registered classes", first);

  hr = module.registerServer();
  if (FAILED(hr)) {
    Fail("the second registration failed: " + HrText(hr));
    return false;
  }
  if (!SameRegistrations(first, KWRegistry::ListClasses())) {
    Fail("the second registration changed the registered classes");
    return false;
  }
  printf("DllRegisterServer again: %s, the registered classes did not change\n", HrText(hr).c_str());
  return true;
}

bool GetClassObjects(CModuleLibrary& module, const std::string& modulePath) {
  const std::vector<KWClassRegistration> classes = ModuleClasses(modulePath);
  if (classes.empty()) printf("DllGetClassObject: the module registered no class to ask for\n");
  size_t failed = 0;
  for (const KWClassRegistration& c : classes) {
    CKWComPtr<IClassFactory> factory;
    HRESULT hr = module.getClassObject(c.clsid, KW_IID(IClassFactory), reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr) && factory) continue;
    printf("DllGetClassObject %s: %s\n", c.progId.c_str(), HrText(hr).c_str());
    ++failed;
  }
  if (!classes.empty())
    printf("DllGetClassObject: %zu of %zu registered classes give their class object\n", classes.size() - failed,
           classes.size());
  if (failed) Fail("a registered class has no class object");
  return failed == 0;
}

bool Unregister(CModuleLibrary& module, const std::string& modulePath) {
  HRESULT hr = module.unregisterServer();
  printf("DllUnregisterServer: %s\n", HrText(hr).c_str());
  if (FAILED(hr)) {
    Fail("unregistration failed");
    return false;
  }
  if (!ModuleClasses(modulePath).empty()) {
    Fail("classes of the module are still registered");
    return false;
  }
  printf("the module's classes are gone\n");
  PrintClasses("registered classes", KWRegistry::ListClasses());
  return true;
}

bool Unload(CModuleLibrary& module) {
  HRESULT hr = module.canUnloadNow();
  printf("DllCanUnloadNow: %s\n", HrText(hr).c_str());
  if (hr != S_OK) {
    Fail("the module is still in use");
    return false;
  }
  module.Close();
  printf("module unloaded\n");
  return true;
}

// Where the module will send its requests: the string table's two server addresses.
bool SetUpServerAddresses(const HostOptions& options) {
  // The module's own texts first; a table given on the command line adds to them.
  KWStringTable::LoadFile(TROVARY_STRINGS_FILE);
  if (!options.stringTable.empty() && !KWStringTable::LoadFile(options.stringTable)) {
    Fail("cannot read the string table " + options.stringTable);
    return false;
  }
  if (!options.serverBase.empty()) {
    std::string base = options.serverBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    KWStringTable::Set(u"URL_Trovary_CMD", CKWStringW::FromUtf8(base + "/trovary/cmd"));
    KWStringTable::Set(u"URL_Trovary_Upload", CKWStringW::FromUtf8(base + "/trovary/upload"));
  }
  SetUpCollectorHost(options.collectorHost, options.serverBase);
  const std::string cmd = KWLoadString(u"URL_Trovary_CMD", u"platform").ToUtf8();
  const std::string upload = KWLoadString(u"URL_Trovary_Upload", u"platform").ToUtf8();
  printf("collection server: commands %s, pictures %s\n", cmd.empty() ? "(not set)" : cmd.c_str(),
         upload.empty() ? "(not set)" : upload.c_str());
  return true;
}

// Whether the platform core offers the editors' drafts commit service, as the editors find it.
void PrintDraftsService(IKWCore* core) {
  CKWComPtr<IKWDraftsCommitService> drafts;
  const bool offered = SUCCEEDED(core->GetService(KW_IID(IKWDraftsCommitService), KW_IID(IKWDraftsCommitService),
                                                  reinterpret_cast<void**>(&drafts))) && drafts;
  printf("drafts commit service: %s\n", offered ? "offered" : "not offered");
}

// The module at work: its logic objects and its manager started as the client starts them, then
// taken down again; the client's shutdown queue releases what the module left to it.
bool RunCollection(CHostClient& client, CModuleLibrary& module, const std::string& modulePath,
                   const HostOptions& options) {
  const bool pull = options.pull;
  bool ok = false;
  // The group manager finds its window through the platform core when it starts.
  if (!InstallGroupWindow(client.Core())) {
    Fail("cannot offer the group window to the platform core");
    return false;
  }
  // The module reads the collection service's address when it starts.
  if (!options.serverBase.empty() && !SetClientKeyOrigin(client.Core(), options.serverBase)) {
    Fail("cannot set the collection service's address in the configuration");
    return false;
  }
  {
    CCollectionSession session(client.Core(), module);
    // The host's own group window stays the one the group manager finds: it prints what the
    // manager tells it, and the module's would otherwise take its place.
    std::vector<KWClassRegistration> classes = ModuleClasses(modulePath);
    std::erase_if(classes, [](const KWClassRegistration& c) { return c.clsid == KW_IID(IKWGroupMainWndLogic); });
    const bool newStore = StoreFileMissing();
    if (session.Start(classes)) {
      session.PrintContentTypes();
      PrintDraftsService(client.Core());
      ok = !pull || PullServerList(client.Core(), session.Manager());
      if (ok && pull && newStore) ok = WaitForGuideNote(session.Manager());
      if (ok && pull) ok = PrintWindowRows(client.Core(), session.Manager());
      if (ok && pull && !options.serverBase.empty()) ok = AskClientKeyAsPages(client.Core(), options.serverBase);
      if (ok && !options.collectLink.empty()) ok = CollectLink(session.Manager(), options.collectLink);
      if (ok && options.collectVoice) ok = CollectVoiceClip(session.Manager(), options.dataFolder);
      if (ok && options.collectPlace) ok = CollectPlace(session.Manager());
      if (ok && options.collectFile) ok = CollectChatFile(client.Core(), session.Manager(), options.dataFolder);
      if (ok && options.collectNote) ok = CollectChatNote(session.Manager(), options.dataFolder);
      if (ok && options.collectChatSelection) ok = CollectChatSelection(client.Core(), session.Manager());
      if (ok && !options.collectLinkViaService.empty())
        ok = CollectLinkThroughService(session.Manager(), options.collectLinkViaService);
      if (ok && options.localService) ok = RunLocalService(session.Manager());
      if (ok && !options.collectGroupLink.empty()) {
        ok = RunGroupDemo(client.Core(), session.GroupManager(), options.collectGroupLink);
        // The group store's cache goes to its file now, as the personal store's below.
        if (FAILED(session.GroupManager()->FlushAndReset())) ok = false;
      }
      if (pull || !options.collectLink.empty() || options.collectVoice || options.collectPlace ||
          options.collectFile || options.collectNote || options.collectChatSelection ||
          !options.collectLinkViaService.empty()) {
        // The store's cache goes to its file now, so the next run starts from it; a store that
        // cannot keep it (its file unreadable, locked or refusing writes) is no success.
        const HRESULT stored = session.Manager()->FlushAndReset();
        if (FAILED(stored)) {
          Fail("store: the store file ty3.db cannot be read or written; it is kept as it is and nothing of this "
               "run was stored (see the module's log for SQLite's reason) " + HrText(stored));
          ok = false;
        } else {
          PrintStoredItems(session.Manager());
        }
      }
    }
    session.Stop();
    PrintDraftsService(client.Core());
  }
  RemoveGroupWindow(client.Core());
  Util::Misc::RunDeadQueue();
  printf("collection stopped, shutdown queue run\n");
  return ok;
}

int Run(HostOptions& options) {
  if (!PrepareDataFolder(&options.dataFolder)) return 1;
  printf("data folder: %s\n", options.dataFolder.c_str());
  if (!SetUpServerAddresses(options)) return 1;
  CHostClient client;
  if (!client.Start(options.dataFolder)) return 1;

  const std::string modulePath = RealPath(options.modulePath);
  printf("module: %s\n", modulePath.c_str());
  CModuleLibrary module;
  if (!module.Load(modulePath)) return 1;

  if (!RegisterTwice(module) || !GetClassObjects(module, modulePath)) return 1;
  if (!RunCollection(client, module, modulePath, options)) return 1;
  if (!Unregister(module, modulePath) || !Unload(module)) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  if (!ParseOptions(argc, argv, &options)) return 2;
  const int rc = Run(options);
  fflush(stdout);
  return rc;
}
