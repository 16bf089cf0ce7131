// The client's hooks into its message dispatch: a module's message handler (handed out through
// IKWExtension::GetExtension under this interface id) gets the messages addressed to it, and a
// message observer (registered with the platform core as an extension of its interface) hears
// what the dispatch did with each message.
#pragma once

#include "client/com/KWUnknown.h"

struct IKWMessageHandler : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F70");
  // *pbHandled 1 when the module took the message.
  virtual HRESULT OnMessage(DWORD dwUin, DWORD dwMsgId, DWORD dwValue, BOOL* pbHandled) = 0;

 protected:
  ~IKWMessageHandler() = default;
};

struct IKWMessageObserver : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F71");
  virtual HRESULT OnBeforeDispatch(DWORD dwValue1, DWORD dwValue2, DWORD dwMsgId) = 0;
  virtual HRESULT OnAfterDispatch(DWORD dwValue1, DWORD dwValue2, DWORD dwMsgId) = 0;
  virtual HRESULT OnMessageHandled(DWORD dwValue1, DWORD dwValue2, DWORD dwMsgId) = 0;
  // No handler took the message, or the one that did failed (hrResult negative).
  virtual HRESULT OnMessageNotHandled(DWORD dwValue1, DWORD dwValue2, DWORD dwMsgId, BOOL bFlag,
                                      HRESULT hrResult) = 0;
  virtual HRESULT OnDispatchReserved() = 0;

 protected:
  ~IKWMessageObserver() = default;
};
