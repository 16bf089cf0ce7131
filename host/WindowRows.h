// The personal window opened headless after the pull, as a user would open it: the rows its list
// shows (type, title, status) are read from the window's own elements and printed, then the
// window is closed.
#pragma once

#include "client/basalt/KWCore.h"
#include "public/ITrovaryMgr.h"

// The rows are read once the window's first page from the store is in (the module's load event,
// heard through `core`). False when the window did not open or its page did not come within the
// bound.
bool PrintWindowRows(IKWCore* core, ITrovaryMgr* manager);
