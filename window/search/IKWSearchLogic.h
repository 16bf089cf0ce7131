// The logic behind a window's search box: it turns what the user types into the window's search
// keyword and keeps the history of the keywords confirmed with Enter.
#pragma once

#include "window/search/IKWComboSearchCtrl.h"

struct IKWSearchLogic : IUnknown {
  KW_DECLARE_IID("6D2A4E81-3B5C-4F17-A9E0-1C7B8D2F5162");
  // Loads the saved history and attaches the box; called once per logic.
  virtual HRESULT SetSearchCtrl(IKWComboSearchCtrl* ctrl) = 0;
  virtual HRESULT GetSearchCtrl(IKWComboSearchCtrl** ctrl) = 0;
  // How many records are saved; the drop-down shows one fewer beside its clear entry.
  virtual HRESULT SetMaxRecords(DWORD count) = 0;
  virtual HRESULT GetMaxRecords(DWORD* count) = 0;
  // Empties the box and the keyword without announcing it, for a list that has already dropped
  // its keyword (another group shown); a pending announcement is cancelled.
  virtual HRESULT ClearKeyword() = 0;

 protected:
  ~IKWSearchLogic() = default;
};
