// The prompt that the collection has run out of room. Requests within 300 ms of each other make
// one prompt; while one is open a new request changes its texts, so at most one is open.
#pragma once

#include "client/pw/IPWElement.h"
#include "client/pw/IPWWidgets.h"
#include "core/async/KWTimerDelegate.h"
#include "core/base/KWModuleContext.h"

inline constexpr DWORD kCapacityPromptGatherMs = 300;
inline constexpr DWORD kCapacityPromptStyle = 48;  // warning icon, OK

class CKWCapacityPromptBox {
 public:
  static CKWCapacityPromptBox& GetInstance();

  // Keeps the parent and the texts and (re)starts the gathering timer.
  void Request(IUnknown* parent, const CKWStringW& text, const CKWStringW& caption);
  bool IsOpen() const { return box_ != nullptr; }

  HRESULT OnTimer(DWORD timerId);

 private:
  friend class CKWModuleContext;
  CKWCapacityPromptBox();
  ~CKWCapacityPromptBox();
  CKWCapacityPromptBox(const CKWCapacityPromptBox&) = delete;
  CKWCapacityPromptBox& operator=(const CKWCapacityPromptBox&) = delete;

  CKWComPtr<IPWMsgBox> box_;
  DWORD boxOwner_ = 0;  // the window the open box runs over
  CKWComPtr<IPWFrame> parent_;
  CKWStringW text_;
  CKWStringW caption_;
  CKWComPtr<CKWTimerDelegate<CKWCapacityPromptBox>> timer_;
};
