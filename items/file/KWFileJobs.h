// The file jobs that the file view and the high-quality voice view share: the save dialog that
// starts in the folder of the last confirmed one, showing a file in its folder, and the warning
// box they report with.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

// The alias that makes an absolute path a qualified one for the client's file functions.
inline constexpr char16_t kOSRootAlias[] = u"OSRoot:";
CKWStringW MakeOSRootPath(const CKWStringW& path);

// The text after the last "." of the path's name; without one, after its last "_"; without
// either, the whole name. A path without alias counts whole as the name.
CKWStringW GetFileExtension(const char16_t* path);
// The dialog's filter for an extension: its own entry (when there is one), then all files.
CKWStringW SaveDialogFilter(const CKWStringW& ext);

// The entry of a section of the client's configuration, created when missing. FALSE without the
// service or the section.
BOOL GetConfigEntry(const char16_t* section, const char* entry, IKWData** out);
// The entry of the client's file transfers ("FileTransfersDefaultPath", "FileTransfers"): its
// "strSavePath" is the folder of the last confirmed save dialog.
BOOL GetFileTransfersEntry(IKWData** out);

// The client's save dialog over the owner window, proposing `fileName` with the filter of `ext`,
// starting in the folder of the last confirmed save. The chosen path (the last one the dialog
// gives), whose folder is remembered for the next dialog; empty when cancelled.
CKWStringW AskSaveFilePath(DWORD ownerHwnd, const CKWStringW& fileName, const CKWStringW& ext);

// The explorer's arguments that select a file: /e,/select,"path". A path that ends with a
// backslash gets a second one, so that the quotation mark still closes it.
CKWStringW FolderSelectArguments(const CKWStringW& purePath);
// Opens the file's folder with the file selected; TRUE when the shell took it.
BOOL ShowFileInFolder(const CKWStringW& purePath);

// A warning box (caption "Trovary_WariningTip") over the owner window with the text, the style
// and the answer of the client's message box.
int ShowFileWarning(DWORD ownerHwnd, const CKWStringW& text, DWORD style);
// The text of a string-table key.
CKWStringW LoadFileText(const char16_t* key);
// The window of an element (0 when it has none).
DWORD WindowOf(IUnknown* element);
