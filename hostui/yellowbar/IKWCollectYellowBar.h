// The one-line notification bar that the personal list lays over the collection window: a text,
// a close button and, when asked, a roll-up after a delay. When it goes it tells those subscribed
// to it, then its owner (the event kYellowBarClosedEvent with {"bAutoClose": 1 rolled up by
// itself, 0 closed by the user}).
#pragma once

#include "client/pw/IPWElement.h"

inline constexpr DWORD kYellowBarClosedEvent = 0x10064;
inline constexpr DWORD kYellowBarDefaultTimeoutMs = 2000;
inline constexpr DWORD kYellowBarFrameMs = 10;
inline constexpr int32_t kYellowBarStepPx = 5;

struct IKWCollectYellowBar : IPWFrame {
  KW_DECLARE_IID("9C4B2A10-6E3D-4F5A-8B7C-1D2E3F405201");
  // Builds the bar under the parent; the init data may hold "bAutoClose" and "nCloseTimeOut".
  virtual HRESULT Create(IPWElement* parent, IKWData* init) = 0;
  virtual HRESULT SetCloseButtonState(DWORD shown) = 0;
  virtual HRESULT GetCloseButtonState(DWORD* shown) = 0;
  virtual HRESULT SetPromptText(const char16_t* text) = 0;
  virtual HRESULT GetPromptText(CKWStringW* text) = 0;
  virtual HRESULT GetAutoClose(DWORD* autoClose) = 0;

 protected:
  ~IKWCollectYellowBar() = default;
};

// Makes a bar with the text under the parent; it rolls itself up when autoClose is set. The bar
// comes back counted in `bar` when asked for. 0, or the failure to make it.
HRESULT CreateCollectYellowBar(IPWElement* parent, const char16_t* text, DWORD autoClose, IKWCollectYellowBar** bar);
