// The host's chat window: a selection of two messages in its history that the user collects with
// the chat's right-click menu, through the module's extension manager as the client does.
#pragma once

#include "client/basalt/KWCore.h"
#include "public/ITrovaryMgr.h"

// Makes the extension manager by its class id, takes its delegates, selects the two messages and
// chooses the collect entry; true when the text reached the server.
bool CollectChatSelection(IKWCore* core, ITrovaryMgr* manager);
