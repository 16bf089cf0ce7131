// What the drafts code needs of the independent editor windows: whether a note has one, and
// opening, refreshing and closing it. The windows' manager hands itself down through the module
// context (CKWModuleContext::Provide<IKWRichEditWndService>) when it is made; until then no note
// has a window.
#pragma once

#include "client/basalt/KWData.h"

struct IKWRichEditWndService {
  virtual void OpenOrActivate(DWORD dwLocalID, IKWData* item) = 0;
  virtual BOOL Exists(DWORD dwLocalID) const = 0;
  virtual void UpdateItem(DWORD dwLocalID, IKWData* item) = 0;
  virtual void Close(DWORD dwLocalID) = 0;

 protected:
  ~IKWRichEditWndService() = default;
};
