// The placement of the editor windows ("TrovaryConfig"/"infEditor"): shown where the last one
// was left (maximised when it was), centred without a usable record, and saved from a window.
#pragma once

#include "client/basalt/KWData.h"
#include "client/pw/IPWWindow.h"

// Restores or maximises the window by the saved record, shows it and brings it forward.
void ShowEditWndWithPlacement(IPWWindow* window);
// The record of the window's rectangle and maximised state (read it before the window closes:
// a closed window is hidden); null without a window.
CKWComPtr<IKWData> EditWndPlacementOf(IPWWindow* window);
