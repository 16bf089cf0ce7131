#include "module/TrovaryModule.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "editor/windows/KWRichEditWndMgr.h"
#include "editor/workers/WebRichEditorGC.h"
#include "hostui/tips/KWCollectionTipsMgr.h"
#include "window/webpage/KWClientKeyOrigins.h"

HRESULT TrovaryCanUnloadNow() {
  const KWObjectCounter& c = KWModuleObjects();
  return c.live.load() == 0 && c.locks.load() == 0 ? S_OK : S_FALSE;
}

std::string TrovaryModulePath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&TrovaryModulePath), &info) || !info.dli_fname || !*info.dli_fname)
    return std::string();
  // dladdr gives the name the library was loaded by, which may be relative to a cwd that has
  // changed since; the registration needs a path that stays valid.
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved)) return info.dli_fname;
  return resolved;
}

void TrovaryModuleStart() {
  CKWCollectionTipsMgr::GetInstance();
  // The editors' temporary files left by the previous run are deleted from the start.
  CWebRichEditorGC::GetInstance();
  // Made now so that the drafts code finds the editor windows handed down.
  CKWRichEditWndMgr::GetInstance();
  // The collection service's addresses come from the configuration the client set before the start.
  CKWClientKeyOrigins::Get();
}
