// The module's small code tables: chat type names and frame types, the server's type codes,
// and the browser and clip codes the browser plug-in sends.
#pragma once

#include "client/basalt/KWString.h"

// "buddy" 1, "group" 2, "discuss" 3, anything else 0 (case-sensitive).
DWORD ChatTypeFromName(const CKWStringW& name);
// The host's chat frame type (-1..3) to nChatType; unknown values give 0.
DWORD ChatFrameTypeToChatType(int frameType);
// The server numbers content types its own way; unknown codes map to 0 both ways.
DWORD ServerTypeToItemType(DWORD serverType);
DWORD ItemTypeToServerType(DWORD itemType);
DWORD BrowserCodeFromName(const CKWStringW& name);
// "Article" 1, "fullPage" 2, "Image" 3, "Select" 4, else 0.
DWORD ClipKindFromName(const CKWStringW& name);

// Group ids in items are codes, the contact services take uins: each falls back to its input
// when the host does not know the group.
DWORD GroupUinFromCode(DWORD groupCode);
DWORD GroupCodeOrUin(DWORD groupUin);
