// A framework web window under a view, filling it: what the embedded editor and the web page view
// host their pages in.
#pragma once

#include "client/pw/IPWElement.h"

// The web window, named and added to host; null when the framework makes none.
CKWComPtr<IPWFrame> KWCreateWebWindow(IPWFrame* host, const char16_t* name);
