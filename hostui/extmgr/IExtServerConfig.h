// What the extension manager reads of the configuration the server pushes: the red point of the
// main panel and the main menu's tool item. ExtServerConfig() answers the one handed down through
// the module context, or else the module's pushed server configuration.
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
