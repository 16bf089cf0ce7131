// What the pull and load benchmarks share: the client signed in against the loopback server as
// the tests sign theirs in, and the logic base with the default logic object's own task count,
// leaving replies to the core.
#pragma once

#include "client/basalt/KWFileSystem.h"
#include "client/granite/KWVersion.h"
#include "client/services/IKWLoginKeyService.h"
#include "core/base/KWCoreServices.h"
#include "core/server/CollectLogicBase.h"
#include "testing/server/KWLoopbackServer.h"

namespace bench {

inline constexpr char kLoginKey[] = "sKey7F3A9C51";

// A fresh file system, the server's addresses in the string table, a login key and a version.
inline void SignInBenchClient(KWLoopbackServer& server) {
  FS::RemoveAllFileSystems();
  server.ApplyToStringTable();
  CKWComPtr<IKWLoginKeyStore> keys;
  if (CoreGetService(SID_KWLoginKeyService, &keys) && keys)
    keys->SetKey(ServerMsg::kLoginKeyName, kLoginKey, sizeof(kLoginKey) - 1);
  Version::SetVersion(9, 3, 5821);
}

class CPullLogic : public CKWCollectLogicBase {
 public:
  CPullLogic() { AddTaskRef(); }
  BOOL OnCollectionCmdReply(DWORD, PendingRequest*, IKWData*, int32_t, IKWBuffer*, IKWData*) override {
    return FALSE;
  }
  using CKWCollectLogicBase::DescPull;
};

}  // namespace bench
