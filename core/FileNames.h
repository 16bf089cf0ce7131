// Names and paths of the files the module makes or reads: fresh GUID names, the host's misc
// folder alias and the users' head pictures.
#pragma once

#include "client/basalt/KWString.h"

// A new GUID text, then "." and the source's suffix when it has one. Only the suffix of the
// last path component is used, without separators or drive colons, so a name from outside
// cannot lead the file elsewhere.
HRESULT MakeGuidFileName(const CKWStringW& source, CKWStringW& name);
// "platformmisc:", the alias of the folder that holds the editor page.
void GetMiscPathPrefix(CKWStringW& prefix);
// The user's head picture file as the host knows it; the chat type and frame are not needed.
void GetUserHeadPath(CKWStringW& path, int chatType, DWORD chatFrameId, DWORD uin);
