// The text drawer (IPWTextObject).
#pragma once

#include "client/com/KWUnknown.h"

HRESULT PWCreateTextObject(REFIID riid, void** out);
