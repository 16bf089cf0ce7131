// Operation ids (cOpType of the operation-error report): the report service files each failure
// under the operation it names.
#pragma once

#include "client/com/KWTypes.h"

inline constexpr DWORD kOpNone = 0;             // none in particular: no request, unknown cmd
inline constexpr DWORD kOpAddItem = 1;          // save a new item
inline constexpr DWORD kOpDelete = 2;           // delete items
inline constexpr DWORD kOpPullList = 3;         // list pull
inline constexpr DWORD kOpSummary = 4;          // fetch summaries
inline constexpr DWORD kOpContent = 5;          // fetch content
inline constexpr DWORD kOpCompatible = 6;       // fetch compatible information
inline constexpr DWORD kOpPicDownload = 7;      // picture download
inline constexpr DWORD kOpPicUpload = 8;        // picture upload
inline constexpr DWORD kOpPicFastUpload = 9;    // picture fast upload
inline constexpr DWORD kOpModify = 10;          // modify an item
inline constexpr DWORD kOpUserInfo = 11;        // fetch the collector's user information
inline constexpr DWORD kOpGetFolders = 12;      // fetch folders
inline constexpr DWORD kOpAddFolder = 13;       // add a folder
inline constexpr DWORD kOpModifyFolder = 14;    // rename a folder
inline constexpr DWORD kOpDeleteFolder = 15;    // delete folders
inline constexpr DWORD kOpMoveToFolder = 16;    // move items to a folder
inline constexpr DWORD kOpGetMovements = 17;    // fetch movements
inline constexpr DWORD kOpFileDownload = 18;    // file download and its apply request
inline constexpr DWORD kOpFileUpload = 19;      // file fast upload of a chat file

// The group collections' operations.
inline constexpr DWORD kOpGroupNoRequest = 100;   // a completion without a request object
inline constexpr DWORD kOpGroupDelete = 102;      // delete group items
inline constexpr DWORD kOpGroupPullList = 103;    // a group's list pull
inline constexpr DWORD kOpGroupSummary = 104;     // fetch a group item's summary
inline constexpr DWORD kOpGroupContent = 105;     // fetch a group item's content
inline constexpr DWORD kOpGroupPicDownload = 106; // a group picture download
inline constexpr DWORD kOpGroupPicUpload = 107;   // a group picture upload
inline constexpr DWORD kOpGroupPicFastUpload = 108;  // a group picture fast upload
