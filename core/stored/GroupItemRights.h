// Who may delete a group item: its author, and the group's administrators and its creator. Here
// below the windows, so that the group window's list and profile check it again in the command.
#pragma once

#include "client/basalt/KWData.h"

// The item is read through the group manager; FALSE for an item it does not know.
BOOL CanDeleteGroupItem(DWORD groupCode, DWORD lid);
