// The one-item copy menu of a text shown as a link (the link view's address, the profile
// header's source), and the copy itself: the text goes to the clipboard as Unicode text.
#pragma once

#include "client/basalt/KWString.h"
#include "client/pw/IPWWidgets.h"

struct KWCopyMenu {
  CKWComPtr<IPWPopupMenu> menu;
  // Its "Trovary_Menu_Copy" item: the caller subscribes to its command (kPWEventMenuCommand).
  CKWComPtr<IPWElement> item;
};

// A menu under `parent` with the copy item; an empty menu when the framework makes none.
KWCopyMenu MakeCopyMenu(IPWElement* parent);
// Pops the menu up at the cursor.
void ShowMenuAtCursor(IPWPopupMenu* menu);
// The text with its terminating zero, as Unicode text; nothing when the clipboard does not open.
void CopyTextToClipboard(const CKWStringW& text);
