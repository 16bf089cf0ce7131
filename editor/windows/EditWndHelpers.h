// What the two editor-window managers share: the cut of a caption's title, the identity test of
// two window objects and the destruction of a closed window once its closing event is over.
#pragma once

#include "client/basalt/KWString.h"
#include "client/pw/IPWElement.h"

inline constexpr size_t kEditWndTitleChars = 30;

// The first 30 characters of a text that a caption's title falls back to.
CKWStringW EditWndTitleCut(const CKWStringW& text);
bool IsSameEditWnd(IUnknown* a, IUnknown* b);
// The closed window goes once the closing event has reached every listener.
void DestroyEditWndLater(IPWElement* window);
