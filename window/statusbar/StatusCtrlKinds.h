// The kinds of the status strip's controls ("eCtrlType") and the priority under which the window
// files each (the notices' timers are UiTimerIds.h's).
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

// Controls' sizes in the strip.
inline constexpr int32_t kStatusFileDownloadWidth = 300;
inline constexpr int32_t kStatusNarrowCtrlWidth = 100;
inline constexpr int32_t kStatusCtrlHeight = 20;
// A file name longer than this is shortened in the download notice.
inline constexpr int kStatusFileNameMaxLength = 34;
