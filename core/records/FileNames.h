// Names and paths of the files the module makes or reads: fresh GUID names, the host's misc
// folder alias and the users' head pictures.
#pragma once

#include "client/basalt/KWString.h"

inline constexpr UINT64 kMaxCollectFileSize = 0xA00000;

// A new GUID text, then "." and the source's suffix when it has one. Only the suffix of the
// last name counts (separators and an alias's ':' end a name), so a name from outside cannot
// lead the file elsewhere.
HRESULT MakeGuidFileName(const CKWStringW& source, CKWStringW& name);
// "TrovaryTempImagePath:" with a new GUID text and the suffix (given with its point).
void NewTempImagePath(CKWStringW& path, const CKWStringW& suffix);
// "platformmisc:", the alias of the folder that holds the editor page.
void GetMiscPathPrefix(CKWStringW& prefix);
// 1 for a file of 10 MiB (0xA00000 bytes) or more; 0 for a smaller one and one that cannot be
// opened.
BOOL IsFileTooLarge(const CKWStringW& path);
// The user's head picture file as the host knows it; the chat type and frame are not needed.
void GetUserHeadPath(CKWStringW& path, int chatType, DWORD chatFrameId, DWORD uin);
