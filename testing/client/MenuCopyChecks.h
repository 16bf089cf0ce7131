#pragma once
// A context menu opened under the pointer that copies a text: where it showed, and what choosing
// its entry left on the clipboard.

#include <gtest/gtest.h>

#include <string>

#include "client/pw/PWFramework.h"
#include "client/shell/KWClipboard.h"

inline void ExpectOpenMenuAtCopies(PWPoint at, const char16_t* entry, const std::u16string& copied) {
  CKWComPtr<IUnknown> open;
  ASSERT_EQ(S_OK, Util::PW::GetOpenMenu(&open));
  PWPoint shown{};
  open.As<IPWPopupMenu>()->GetShownAt(&shown);
  EXPECT_EQ(at, shown);
  Shell::Clipboard::Reset();
  ASSERT_EQ(S_OK, Util::PW::ChooseOpenMenuItem(entry));
  CKWStringW text;
  ASSERT_TRUE(Shell::Clipboard::GetUnicodeText(&text));
  EXPECT_EQ(copied, text.str());
}
