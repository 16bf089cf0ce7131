/*
 * Builds a popup menu with a single copy item, shows a menu at the mouse position, and writes a
 * text to the clipboard. The three functions share no state and nothing here links the item to the
 * copy, so the caller holds the returned pointers and makes that link.
 */
#include "items/link_view/KWCopyMenu.h"

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWFramework.h"
#include "client/shell/KWClipboard.h"
#include "core/base/KWResources.h"
#include "items/base/KWControlHelpers.h"

namespace {
constexpr char16_t kCopyItemName[] = u"B25E9D2C-F5BF-4168-B4F6-32B065F34E8E";
}

KWCopyMenu MakeCopyMenu(IPWElement* parent) {
  KWCopyMenu copy;
  if (!CreateMenuObject(&copy.menu) || !copy.menu) {
    copy.menu = nullptr;
    return copy;
  }
  copy.menu->CreateMenuWindow(parent, nullptr);
  CKWComPtr<IPWFrame> item;
  // When this fails the menu is still returned, with a null item, so test both pointers.
  if (SUCCEEDED(copy.menu->CreateMenuItem(&item)) && item) {
    item->SetText(KWLoadString(u"Trovary_Menu_Copy", GetPlatformModuleName().c_str()).c_str());
    item->SetName(kCopyItemName);
    item->SetEnabled(TRUE);
    copy.menu->AppendItem(item);
    copy.item = item.As<IPWElement>();
  }
  return copy;
}

void ShowMenuAtCursor(IPWPopupMenu* menu) {
  if (!menu) return;
  const PWPoint cursor = Util::PW::GetCursorPos();
  menu->ShowMenu(0, cursor.x, cursor.y);
}

void CopyTextToClipboard(const CKWStringW& text) {
  if (!Shell::Clipboard::Open(0)) return;
  Shell::Clipboard::Empty();
  std::u16string block = text.str();
  // SetData takes a byte count, so the zero is made part of the string: "ab" becomes three units,
  // 6 bytes.
  block.push_back(u'\0');
  Shell::Clipboard::SetData(kCF_UNICODETEXT, block.data(), block.size() * sizeof(char16_t));
  Shell::Clipboard::Close();
}
