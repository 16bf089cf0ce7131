// The window logics' own side: what the personal and group window logics and their shared base
// (CKWBaseMainWndLogic) call of one another besides the managers' interfaces. A window logic
// holds the base as its inner object, made through the platform core under this interface's id,
// builds the window in CreateWnd and overrides what its window does differently; the base
// reaches the overrides through IKWLogic::GetOuter.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWLogic.h"
#include "client/pw/IPWElement.h"
#include "public/IKWListViewLogic.h"
#include "public/IKWViewContainerLogic.h"

struct IKWMainWndLogic : IKWLogic {
  KW_DECLARE_IID("4C1F8A20-6B3E-4D7A-9E52-3A1B0C9D5401");
  // The area logics the window builds, counted; the same pointer again changes nothing.
  virtual HRESULT SetProfileLogic(IKWLogic* logic) = 0;
  virtual HRESULT SetToolbarLogic(IKWLogic* logic) = 0;
  virtual HRESULT SetSubToolbarLogic(IKWLogic* logic) = 0;
  virtual HRESULT SetListLogic(IKWListViewLogic* logic) = 0;
  virtual HRESULT SetViewContainerLogic(IKWViewContainerLogic* logic) = 0;
  // Counted, or null while none is set.
  virtual HRESULT GetProfileLogic(IKWLogic** logic) = 0;
  virtual HRESULT GetToolbarLogic(IKWLogic** logic) = 0;
  virtual HRESULT GetSubToolbarLogic(IKWLogic** logic) = 0;
  virtual HRESULT GetListLogic(IKWListViewLogic** logic) = 0;
  virtual HRESULT GetViewContainerLogic(IKWViewContainerLogic** logic) = 0;
  // The window is closing: its handlers leave the event centre.
  virtual HRESULT OnCloseWnd(DWORD reserved) = 0;
  // Builds the window and hands out its root frame (counted); the base answers E_NOTIMPL.
  virtual HRESULT CreateWnd(IKWData* data, IPWFrame** root) = 0;
  // Shows the welcome page in place of the content area (or the content area again), with the
  // icon for an empty collection, an empty category or a search without result.
  virtual HRESULT ShowWelcomePage(BOOL show, const char16_t* welcomeIcon, const char16_t* emptyCategoryIcon,
                                  const char16_t* noResultIcon) = 0;

 protected:
  ~IKWMainWndLogic() = default;
};
