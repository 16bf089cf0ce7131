// The client fixture with the GUI framework ready: a skin root over the module's skin folder
// and the tests' skin folder served by the platform core, and the boxes' script emptied at
// tear-down.
#pragma once

#include <string>
#include <vector>

#include "client/pw/PWFramework.h"
#include "testing/client/KWClientFixture.h"

// The module's skin folder and the tests' one (the source tree's).
std::string KWModuleSkinFolder();
std::string KWTestSkinFolder();
// Serves a skin root over both folders on the core.
HRESULT KWInstallTestSkin(IKWCore* core);

class KWUiFixture : public KWClientFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds a skin part as a top element (null when it cannot be built); tear-down destroys it.
  CKWComPtr<IPWElement> BuildPart(const char16_t* reference);
  CKWComPtr<IPWWindow> BuildWindow(const char16_t* reference);

 private:
  std::vector<CKWComPtr<IPWElement>> built_;
};
