// The rich-text view's fixed values: its context-menu commands, its rich edit's layout and
// formats, and the picture properties it sets.
#pragma once

#include "client/com/KWTypes.h"

// Context-menu commands; each menu item is named by its command in decimal.
enum KWRichMenuCommand : DWORD {
  kRichMenuCopy = 57634,
  kRichMenuCut = 57635,
  kRichMenuPaste = 57637,
  kRichMenuSelectAll = 57642,
  kRichMenuSavePicture = 40000,
};

// The rich edit's skin name (spelled so by the skin and the view factory).
inline constexpr char16_t kRichEditName[] = u"ColletctionRichEdit";
inline constexpr char16_t kRichScrollBarName[] = u"re_vscroll";
inline constexpr int32_t kRichScrollBarWidth = 9;
// Default font: 9 point.
inline constexpr int32_t kRichDefaultFontTwips = 180;
inline constexpr DWORD kRichDefaultFormatMask = 0xA0000000u;  // size and face
inline constexpr DWORD kRichReadFormatMask = 0xE8000007u;     // effects, size, colour, face, charset
inline constexpr DWORD kRichParaMask = 0x102u;                // right indent and line spacing
inline constexpr int32_t kRichLineSpacing = 20;               // with rule 5: one line
inline constexpr BYTE kRichLineSpacingRule = 5;
inline constexpr int32_t kRichIndentNoScrollBar = 210;        // twips
inline constexpr int32_t kRichIndentScrollBar = 30;
inline constexpr DWORD kRichZoomMode = 3;
inline constexpr DWORD kRichScrollTypeVertical = 1;

// Picture properties of the chat rich edit.
inline constexpr char kRichPropShowCollectionBtn[] = "g_bShowCollectionBtn";
inline constexpr char kRichPropEmojiFaceId[] = "EmojiFaceID";
