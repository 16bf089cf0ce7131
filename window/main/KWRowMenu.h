// The row menu of a list logic through the client's menu mechanism: the logic's contributions are
// registered with the platform core at the menu's extension point, a right click has the
// client's menu builder fill a popup from every contribution registered there (another module's
// too), and one menu delegate asks the logic for its entries and tells it of its commands. The
// personal and the group list each hold one, at their own point. UI thread only.
#pragma once

#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWGuid.h"
#include "hostui/extmgr/ExtDelegates.h"

// What the list logic answers for each of its contributions (by the id it registered it with).
class IKWRowMenuHandler {
 public:
  // The contribution's entry for the row of the context {dwId, dwFolderId}; none: not shown.
  virtual HRESULT BuildRowMenuEntry(DWORD contribution, IKWData* context, IKWData** entry) = 0;
  // The user chose the contribution's entry (chosen {name}: the sub-menu child, or empty).
  virtual HRESULT RunRowMenuCommand(DWORD contribution, IKWData* chosen, IKWData* context) = 0;

 protected:
  ~IKWRowMenuHandler() = default;
};

// The delete entry both lists contribute: {text "Trovary_MenuItem_Delete"}.
CKWComPtr<IKWData> RowMenuDeleteEntry();

class CKWRowMenu {
 public:
  CKWRowMenu(IKWRowMenuHandler* handler, REFGUID point);
  // Removes the contributions from the platform core and lets the delegate go.
  ~CKWRowMenu();
  CKWRowMenu(const CKWRowMenu&) = delete;
  CKWRowMenu& operator=(const CKWRowMenu&) = delete;

  // Registers one contribution, under its kind and its id (once; again changes nothing); false
  // when the core refused it.
  bool Register(REFGUID kind, DWORD id);
  // Fills a popup for the row from every contribution at the point and shows it at the point
  // of the list; false (nothing shown) when none gave an entry.
  bool Show(int32_t x, int32_t y, DWORD itemId, DWORD folderId);

  // The delegate's handlers.
  HRESULT OnQueryItem(DWORD id, DWORD reserved, IKWData* context, IKWData** entry);
  HRESULT OnInvoke(DWORD id, DWORD code, IKWData* chosen, IKWData* context);

 private:
  IKWRowMenuHandler* handler_;
  GUID point_;
  CKWComPtr<CKWDispatchSink3<CKWRowMenu>> sink_;
  // The ids of the contributions registered.
  std::vector<DWORD> registered_;
};
