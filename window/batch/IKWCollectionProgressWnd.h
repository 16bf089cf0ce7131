// The modal progress window of the batch operations: a picture that can be hidden, a text, a
// progress bar and one button whose click runs the handler registered under its caption.
#pragma once

#include "client/basalt/KWString.h"
#include "client/pw/IPWWindow.h"
#include "client/services/IKWCallback.h"

struct IKWCollectionProgressWnd : IPWWindow {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809462");
  // An empty path hides the picture.
  virtual HRESULT SetTipIcon(const char16_t* path) = 0;
  virtual HRESULT GetTipIcon(CKWStringW* path) = 0;
  virtual HRESULT SetTipText(const char16_t* text) = 0;
  virtual HRESULT GetTipText(CKWStringW* text) = 0;
  // The bar: nothing happens without it.
  virtual HRESULT SetProgressPos(DWORD pos) = 0;
  virtual HRESULT GetProgressPos(DWORD* pos) = 0;
  virtual HRESULT SetProgressRange(DWORD min, DWORD max) = 0;
  virtual HRESULT GetProgressRange(DWORD* min, DWORD* max) = 0;
  // Changes the caption only when it differs.
  virtual HRESULT SetButtonText(const char16_t* text) = 0;
  virtual HRESULT GetButtonText(CKWStringW* text) = 0;
  // A click while the button shows `text` calls the handler (0xFFFFFFFE, a new tree); the window
  // closes unless the handler writes bClose = 0 into the tree. Without a handler it closes.
  virtual HRESULT SetButtonHandler(const char16_t* text, IKWCallback* handler) = 0;

 protected:
  ~IKWCollectionProgressWnd() = default;
};

// The first argument of a button handler's call.
inline constexpr int kProgressButtonCode = static_cast<int>(0xFFFFFFFEu);
