// Draw attributes of the skin, as the controls read them from the attributes they are given:
// the row's backgrounds as text, the list's and the search control's as draw objects.
#pragma once

#include "client/basalt/KWData.h"
#include "client/pw/PWSkinAttributes.h"

// Reads a background of the skin attributes: E_FAIL when the key is missing or empty.
HRESULT GetDrawAttribute(IKWData* attributes, const char* key, CKWStringW* background);
// The same as a framework draw object (a picture, or a colour for "#AARRGGBB").
HRESULT GetDrawAttribute(IKWData* attributes, const char* key, IPWDrawObject** object);
