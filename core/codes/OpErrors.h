// Operation-error kinds and codes. cErrType tells the report service who failed; the module's own
// dwErrCode values stand beside the server's and the transfer's codes. The picture-upload codes
// travel in "dwErrCode" of the pictures-uploaded callback, which picks the item's status and the
// add report from them; the file-download kind travels in "FileDownLoadErrType" to the caller of
// a download.
#pragma once

#include "client/com/KWTypes.h"

// cErrType.
inline constexpr DWORD kErrTypeServer = 0;    // the server answered with a failure
inline constexpr DWORD kErrTypeTransfer = 1;  // the transfer failed below the server
inline constexpr DWORD kErrTypeNotMade = 2;   // the request did not go out or was never made

// The module's own failure codes (dwErrCode).
inline constexpr DWORD kOpErrPacketIncomplete = 500000;  // the reply packet cannot be unpacked
inline constexpr DWORD kOpErrNotSent = 500001;           // the request was not sent
inline constexpr DWORD kOpErrPictureMissing = 500002;    // the local file of a picture is gone
inline constexpr DWORD kOpErrItemChanged = 500003;       // the item left or changed while uploading
inline constexpr DWORD kOpErrStorageFull = 500004;       // fast upload refused: server storage full
inline constexpr DWORD kOpErrNotAllAccepted = 500005;    // return code 0 but not every entry taken
inline constexpr DWORD kOpErrListStalled = 500006;       // a list page, not the last, brought nothing new

// Failure codes of a picture upload below the module's own codes.
inline constexpr DWORD kPicUploadRefused = 1;         // the server refused the upload
inline constexpr DWORD kPicUploadTransferFailed = 2;  // the transfer failed
inline constexpr DWORD kPicUploadNotSent = 3;         // the upload did not go out

// "FileDownLoadErrType" of a download that failed before any transfer.
inline constexpr DWORD kFileDownloadErrLocal = 2;
