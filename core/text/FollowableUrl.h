// The rule for addresses that the module may fetch or open.
#pragma once

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

// TRUE when the address may be fetched or opened: its scheme is http, https or ftp (any case),
// followed by "//" and a host. Addresses from chats and from the server are data, not
// instructions: anything else (file:, javascript:, a bare path, no host) is never followed.
BOOL IsFollowableUrl(const CKWStringW& url);
