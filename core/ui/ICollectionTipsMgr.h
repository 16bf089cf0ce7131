// What core code needs of the tips manager of the host integration. The manager hands itself
// down through the module context (CKWModuleContext::Provide<ICollectionTipsMgr>) when it is
// made; until then (and in tests that provide none) tips go nowhere.
#pragma once

#include "client/com/KWTypes.h"
#include "client/com/KWUnknown.h"

struct ICollectionTipsMgr {
  // The small result tip (icon and one line) centred on the screen point.
  virtual void ShowResultTip(int x, int y, const char16_t* iconPath, const char16_t* text) = 0;
  // The success feedback at the screen point, with the one-time guides before it.
  virtual HRESULT ShowFirstUseTips(DWORD first, DWORD second) = 0;
  virtual HRESULT ShowPopupPrompt(IUnknown* parentWnd, const char16_t* iconPath, const char16_t* text) = 0;
  virtual HRESULT ShowPicTooBigTip(int x, int y) = 0;
  virtual HRESULT ShowMultiPicNumLimitTip(int x, int y) = 0;
  // The button pressed.
  virtual int ShowMultiPicTooBigMsgBox(DWORD picCount, IUnknown* parentWnd) = 0;
  virtual int ShowNumLimitMsgBox() = 0;

 protected:
  ~ICollectionTipsMgr() = default;
};

// The manager handed down, or null.
ICollectionTipsMgr* GetCollectionTipsMgr();
