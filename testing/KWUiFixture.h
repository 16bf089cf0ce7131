// The client fixture with the GUI framework ready: a skin root over the module's skin folder
// and the tests' skin folder served by the platform core, and the boxes' script emptied at
// tear-down.
#pragma once

#include <string>

#include "client/pw/PWFramework.h"
#include "testing/KWClientFixture.h"

// The module's skin folder and the tests' one (the source tree's).
std::string KWModuleSkinFolder();
std::string KWTestSkinFolder();
// Serves a skin root over both folders on the core.
HRESULT KWInstallTestSkin(IKWCore* core);

class KWUiFixture : public KWClientFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
};
