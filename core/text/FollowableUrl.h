// The rule for addresses that the module may fetch or open.
#pragma once

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

// TRUE when the address may be fetched or opened: its scheme is http, https or ftp (any case),
// followed by "//" and a host. Addresses from chats and from the server are data, not
// instructions: anything else (file:, javascript:, a bare path, no host) is never followed.
BOOL IsFollowableUrl(const CKWStringW& url);

// TRUE when the address may be opened for the user from outside input (pushed by the server,
// written in an item, sent by a page): a followable address whose scheme is http or https.
BOOL IsWebUrl(const CKWStringW& url);
