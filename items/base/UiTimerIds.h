// Timer ids of the UI's timers (KWTimer), one per purpose of its callback.
#pragma once

#include "client/com/KWTypes.h"

enum KWUiTimerId : DWORD {
  kUiTimerRowSendingAnimation = 101,  // the list row's "being sent" icon, every 200 ms
};

// The interval of the sending animation, in milliseconds.
inline constexpr DWORD kRowSendingAnimationMs = 200;
