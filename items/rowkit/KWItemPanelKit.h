// What the per-type list items share: their colours, the content panel built from a skin part
// beside the avatar column, pictures fitted to an image element, line modes of a text, the
// height of a row with a panel and the text that describes a selected row.
#pragma once

#include "client/basalt/KWString.h"
#include "client/pw/IPWElement.h"
#include "client/pw/IPWWidgets.h"
#include "public/IKWCollectionItem.h"

// A main text, and a text under a title, a note or an author line.
inline constexpr DWORD kItemMainTextColor = 0xFF000000;
inline constexpr DWORD kItemSubTextColor = 0xFF6E6E6D;

// The skin part "Misc\Trovary.xml|<part>" built under the item, as a panel with the margins.
// E_FAIL without a panel.
HRESULT BuildItemPanel(IPWElement* item, const char16_t* part, PWRect margins, CKWComPtr<IPWPanel>& panel);
// The panel's margins of the link, picture, file and location items.
PWRect ItemPanelMargins();
// Drops a panel from its item: out of the item's children, destroyed, released.
void DropItemPanel(IPWFrame* item, CKWComPtr<IPWPanel>& panel);

// Whether the picture (an alias path or a plain one) decodes; it is cut to width x height.
bool LoadItemPicture(const CKWStringW& path, int32_t width, int32_t height);
// Shows a decoded picture in the image; false, and the image unchanged, when it does not decode.
bool ShowItemPicture(IPWImage* image, const CKWStringW& path, int32_t width, int32_t height);

// A text of one single line (lines <= 1) or of at most `lines` lines.
void SetTextLines(IPWStatic* text, DWORD lines);
// Only the line mode, the line count left as it is.
void SetTextSingleLine(IPWStatic* text, bool single);
// Shows a text line: an empty text hides it and leaves its old text in place. `kept` keeps it.
void ShowTextLine(IPWStatic* line, const char16_t* text, CKWStringW* kept);
// The lines a text takes now: its height over the framework's line height.
int32_t GetTextLineCount(IPWStatic* text);
// Shows or hides an element (null: nothing).
void ShowElement(IUnknown* element, bool show);
IPWFrame* AsFrame(IUnknown* element, CKWComPtr<IPWFrame>& holder);

// A row with a content panel is the panel's height plus `extra` high (no panel: unchanged).
void ApplyPanelHeight(IPWPanel* panel, int32_t extra, PWSize* size);

// The picture-count line: "Trovary_UI_PictureItem" with NUM = count.
CKWStringW PictureCountText(DWORD count);
// What a selected row says: user name, two blanks, time text, then the tail (a title, a count
// line), set into "Trovary_ItemSel"'s CoolectinText.
CKWStringW ItemSelectionText(IKWCollectionItem* row, IPWStatic* tail);
