// The framework window: a frame that is a top-level or popup window with a 32-bit handle.
#pragma once

#include "client/pw/IPWElement.h"

enum PWShowState : DWORD {
  kPWShowHidden = 0,
  kPWShowNormal = 1,
  kPWShowMinimized = 2,
  kPWShowMaximized = 3,
};

struct IPWWindow : IPWFrame {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50010");
  // ---- popup-level operations ----
  virtual HRESULT Popup(DWORD ownerHwnd, PWPoint screenPt) = 0;
  virtual HRESULT SetOwnerWindow(DWORD ownerHwnd) = 0;
  virtual HRESULT GetOwnerWindow(DWORD* ownerHwnd) = 0;
  virtual HRESULT SetTopMost(BOOL topMost) = 0;
  // The window's opacity; the window answers it through its extension interface.
  virtual HRESULT SetAlpha(BYTE alpha) = 0;
  // ---- general window operations ----
  virtual HRESULT SetTitle(const char16_t* title) = 0;
  virtual HRESULT GetTitle(CKWStringW* title) = 0;
  // Centres the window on its owner window (or on the screen without one).
  virtual HRESULT CenterWindow(DWORD ownerHwnd) = 0;
  // The window's rectangle on the screen.
  virtual HRESULT SetPlacement(PWRect screenRect) = 0;
  virtual HRESULT GetPlacement(PWRect* screenRect) = 0;
  virtual HRESULT Show() = 0;
  virtual HRESULT Hide() = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT Maximize() = 0;
  virtual HRESULT Minimize() = 0;
  virtual HRESULT GetShowState(DWORD* state) = 0;
  // The closing request: the window raises kPWEventCloseRequest, which a handler refuses by
  // setting the result to kPWCloseRefused (answer S_FALSE); otherwise the window hides, is
  // closed, raises kPWEventClosed and ends a modal run with `code`.
  virtual HRESULT Close(DWORD code) = 0;
  // The client's own close as it exits: the same request, with PWEventArgs::immediate set.
  virtual HRESULT CloseImmediately(DWORD code) = 0;
  virtual HRESULT IsClosed(BOOL* closed) = 0;
  // Runs the window modally over its owner until it closes; the answer is the closing code.
  // Under the test clock it is a nested loop that pumps the manual loops and moves the clock to
  // the next timer; E_FAIL when nothing is left that could close it.
  virtual HRESULT RunModal(DWORD ownerHwnd, DWORD flags) = 0;
  virtual HRESULT EndModal(DWORD code) = 0;
  virtual HRESULT IsModal(BOOL* modal) = 0;
  // Makes the window the active one: the window active before raises kPWEventDeactivated, this
  // one kPWEventActivated, each after kPWEventNcActivated for its frame. Hiding or closing the
  // active window leaves none active.
  virtual HRESULT Activate() = 0;
  virtual HRESULT IsActive(BOOL* active) = 0;

 protected:
  ~IPWWindow() = default;
};

// The window-extension interface.
struct IPWWindowExt : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50011");
  virtual HRESULT SetLayeredAlpha(BYTE alpha) = 0;
  virtual HRESULT GetLayeredAlpha(BYTE* alpha) = 0;

 protected:
  ~IPWWindowExt() = default;
};
