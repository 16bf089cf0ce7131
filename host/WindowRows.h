// The personal window opened headless after the pull, as a user would open it: the rows its list
// shows (type, title, status) are read from the window's own elements and printed, then the
// window is closed.
#pragma once

#include "public/ITrovaryMgr.h"

// False when the window did not open or its list did not settle within the bound.
bool PrintWindowRows(ITrovaryMgr* manager);
