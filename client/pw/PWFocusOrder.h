// The keyboard order of a window: Tab and Shift+Tab move the focus through the visible, enabled
// edits and buttons in tree order, each tab group's own order first within its frame.
#pragma once

#include "client/pw/IPWFocusOrder.h"

class CPWElement;

// The focus leaves `from` for the next (or previous) stop of its window, wrapping around; false
// when the window has no stop.
bool PWMoveFocus(CPWElement* from, bool forward);
// An element going: its tab group and callback are dropped.
void PWForgetFocusOrder(CPWElement* element);
