// The kinds of the status strip's controls ("eCtrlType"), the priority under which the window
// files each, and the timers that take the voice item's and the download's notices away.
#pragma once

#include "client/com/KWTypes.h"

enum KWStatusCtrlType : DWORD {
  kStatusCtrlUpdateNotice = 1,
  kStatusCtrlMusicPlay = 2,
  kStatusCtrlServerPushTip = 3,
  kStatusCtrlFileDownload = 4,
};

// The highest priority is the one shown: a download over a voice item over a pushed tip over the
// newer-version notice.
enum KWStatusPriority : int {
  kStatusPriorityUpdateNotice = 1,
  kStatusPriorityServerPushTip = 99,
  kStatusPriorityMusicPlay = 100,
  kStatusPriorityFileDownload = 101,
};

enum KWStatusTimerId : DWORD {
  kStatusTimerMusicStop = 100,     // the voice item's notice goes unless it plays again
  kStatusTimerDownloadEnd = 101,   // the download's notice goes after the last notice
};
inline constexpr DWORD kStatusMusicStopDelayMs = 500;
inline constexpr DWORD kStatusDownloadEndDelayMs = 180000;

// Controls' sizes in the strip.
inline constexpr int32_t kStatusFileDownloadWidth = 300;
inline constexpr int32_t kStatusNarrowCtrlWidth = 100;
inline constexpr int32_t kStatusCtrlHeight = 20;
// A file name longer than this is shortened in the download notice.
inline constexpr int kStatusFileNameMaxLength = 34;
