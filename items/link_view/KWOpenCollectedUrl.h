// Opening an address that a collected item carries: only web and ftp addresses are opened;
// anything else (file:, javascript:, data:) is logged and ignored, since collected addresses
// come from chats and pages.
#pragma once

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

// TRUE when the address was handed to the client.
BOOL OpenCollectedUrl(const CKWStringW& url);
BOOL OpenCollectedUrlWithBrowser(const CKWStringW& url, DWORD browserKind);
