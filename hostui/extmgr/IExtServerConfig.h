// What the extension manager reads of the configuration the server pushes: the red point of the
// main panel and the main menu's tool item. The owner of the pushed configuration hands it down
// through the module context (CKWModuleContext::Provide<IExtServerConfig>); until then there is no
// red point and no tool item.
#pragma once

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

struct IExtServerConfig {
  // Fills what the configuration has; leaves the rest.
  virtual void GetRedPoint(DWORD* show, DWORD* id, CKWStringW* text) = 0;
  virtual void IncClickedCount(DWORD id) = 0;
  virtual void IncShowedCount(DWORD id) = 0;
  // Whether the tool item is shown, and the address it opens.
  virtual bool GetMainMenuToolItem(CKWStringW* url) = 0;

 protected:
  ~IExtServerConfig() = default;
};
