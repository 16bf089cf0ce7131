// The result callbacks of the logic: the kind (step) a transfer callback reports, the result it
// passes, and the reason a dropped answer carries in "dwReasonCode". The receiver picks its next
// step by the kind.
#pragma once

#include "client/com/KWTypes.h"

// Kinds (nStep) of the transfer callbacks.
inline constexpr int kCallbackUploaded = 1;  // pictures, or a chat file, uploaded
inline constexpr int kCallbackPicturesDownloaded = 2;
inline constexpr int kCallbackContentFetched = 3;
inline constexpr int kCallbackFileAdded = 4;
inline constexpr int kCallbackDownloadApplied = 5;
inline constexpr int kCallbackUserInfoFetched = 6;

// Results a callback is invoked with besides 0 (done).
inline constexpr int kCallbackFailed = -1;   // the step failed; the data says why
inline constexpr int kCallbackStored = -2;   // kept locally (a draft) instead of sent
inline constexpr int kCallbackDropped = -3;  // nothing was done

// What a view logic's file job (save a copy, show it in its folder) tells its view.
inline constexpr int kViewJobSucceeded = -2;
inline constexpr int kViewJobFailed = -3;

// "dwReasonCode" of a dropped answer.
inline constexpr DWORD kDropReasonNone = 0;
inline constexpr DWORD kDropReasonDeleted = 1;
inline constexpr DWORD kDropReasonFailed = 2;
inline constexpr DWORD kDropReasonEdited = 3;
