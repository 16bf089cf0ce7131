// Timer ids of the UI's timers (KWTimer), one per purpose of its callback.
#pragma once

#include "client/com/KWTypes.h"

enum KWUiTimerId : DWORD {
  kUiTimerRowSendingAnimation = 101,  // the list row's "being sent" icon, every 200 ms
  kUiTimerFileThumbnail = 101,        // the file row asks once for its picture's thumbnail
  kUiTimerTipClose = 100,             // a result tip or a prompt closes itself
  kUiTimerYellowBarDelay = 101,       // the yellow bar waits before it rolls up
  kUiTimerYellowBarRollUp = 102,      // the yellow bar's roll-up frames, every 10 ms
  kUiTimerCapacityPrompt = 1,         // the capacity prompt gathers requests for 300 ms
  kUiTimerMusicStop = 100,            // the voice item's status notice goes unless it plays again
  kUiTimerDownloadEnd = 101,          // the download's status notice goes after the last notice
  kUiTimerOfflineNotice = 1,          // the window tells, after the event, that downloads stopped
  kUiTimerSearchDelay = 101,          // the search box announces its keyword once typing pauses
  kUiTimerSyncAnimation = 101,        // the sync button's next animation frame, every 50 ms
  kUiTimerGuideTips = 102,            // the toolbar's first-use guide tips, once after it is set up
};

// How long the status strip keeps a stopped voice item's and a download's notice, in ms.
inline constexpr DWORD kStatusMusicStopDelayMs = 500;
inline constexpr DWORD kStatusDownloadEndDelayMs = 180000;
// How long typing must pause before the search box announces its keyword, in ms.
inline constexpr DWORD kSearchDelayMs = 200;
// The sync button's animation interval, and how long the toolbar waits before its guide tips, in ms.
inline constexpr DWORD kSyncAnimationMs = 50;
inline constexpr DWORD kGuideTipsDelayMs = 400;
// The interval of the sending animation, in milliseconds.
inline constexpr DWORD kRowSendingAnimationMs = 200;
// How long the file row waits before it asks for a missing thumbnail, in milliseconds.
inline constexpr DWORD kFileThumbnailDelayMs = 2000;
