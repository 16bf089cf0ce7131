// Timer ids of the UI's timers (KWTimer), one per purpose of its callback.
#pragma once

#include "client/com/KWTypes.h"

enum KWUiTimerId : DWORD {
  kUiTimerSearchPending = 101,        // a search with no local result yet clears the list
  kUiTimerRowSendingAnimation = 101,  // the list row's "being sent" icon, every 200 ms
  kUiTimerFileThumbnail = 101,        // the file row asks once for its picture's thumbnail
  kUiTimerTipClose = 100,             // a result tip or a prompt closes itself
  kUiTimerYellowBarDelay = 101,       // the yellow bar waits before it rolls up
  kUiTimerYellowBarRollUp = 102,      // the yellow bar's roll-up frames, every 10 ms
  kUiTimerCapacityPrompt = 1,         // the capacity prompt gathers requests for 300 ms
  kUiTimerEditorLocalSave = 100,      // an editor's draft is saved locally a while after editing starts
  kUiTimerMusicStop = 100,            // the voice item's status notice goes unless it plays again
  kUiTimerDownloadEnd = 101,          // the download's status notice goes after the last notice
  kUiTimerOfflineNotice = 1,          // the window tells, after the event, that downloads stopped
  kUiTimerMultiSelTips = 102,         // the personal list's multi-selection tip, once
  kUiTimerTaskQueueNext = 100,        // the UI task queue starts its first task
  kUiTimerTaskMgrCheck = 1001,        // the UI task manager looks whether its queue ran dry
  kUiTimerSearchDelay = 101,          // the search box announces its keyword once typing pauses
  kUiTimerSyncAnimation = 101,        // the sync button's next animation frame, every 50 ms
  kUiTimerGuideTips = 102,            // the toolbar's first-use guide tips, once after it is set up
  kUiTimerSplitGuide = 102,           // the personal window's splitter guide tip, once after it is built
};

// How long the status strip keeps a stopped voice item's and a download's notice, in ms.
inline constexpr DWORD kStatusMusicStopDelayMs = 500;
inline constexpr DWORD kStatusDownloadEndDelayMs = 180000;

// How long the UI task queue waits before it starts the task that became first, in milliseconds.
inline constexpr DWORD kTaskQueueStartDelayMs = 1000;
// How long the UI task manager waits before it looks at its queue again, in milliseconds.
inline constexpr DWORD kTaskMgrCheckDelayMs = 100;
// How long a committed draft waits for its upload, in milliseconds (each commit restarts it).
inline constexpr DWORD kDraftSyncDelayMs = 60000;
// How long typing must pause before the search box announces its keyword, in ms.
inline constexpr DWORD kSearchDelayMs = 200;
// The sync button's animation interval, and how long the toolbar waits before its guide tips, in ms.
inline constexpr DWORD kSyncAnimationMs = 50;
inline constexpr DWORD kGuideTipsDelayMs = 400;

// The interval of the sending animation, in milliseconds.
inline constexpr DWORD kRowSendingAnimationMs = 200;
// How long after editing starts an editor window saves its draft locally, in milliseconds.
inline constexpr DWORD kEditorLocalSaveDelayMs = 60000;
// How long the file row waits before it asks for a missing thumbnail, in milliseconds.
inline constexpr DWORD kFileThumbnailDelayMs = 2000;
// How long a search waits for its first local page before the list shows it is searching.
inline constexpr DWORD kSearchPendingMs = 500;
// How long after the personal window is built its splitter guide tip shows, in milliseconds.
inline constexpr DWORD kSplitGuideDelayMs = 1000;
