// The stand-in of a web page shown inside the client (IKWWebKitForm): its selection is a text,
// which its copy puts on the clipboard as the page would (emptying it first).
#pragma once

#include "client/services/IKWChatExtensions.h"

HRESULT KWCreateWebKitForm(const char16_t* selectedText, IKWWebKitForm** out);
// How many copies the forms made, for tests.
DWORD KWWebKitFormCopyCount();
