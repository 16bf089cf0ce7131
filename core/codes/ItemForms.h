// How an item's content is held: the form of a rich-text note (dwContentType), the categories
// whose view that form decides, the link kind shown as a web card, and the source type of
// pictures fetched at their address as it is.
#pragma once

#include "client/com/KWTypes.h"

enum RichTextContentType : DWORD {
  RichTextContent_Segments = 0,
  RichTextContent_Html = 1,
  RichTextContent_ZippedHtml = 2,
  RichTextContent_Pictures = 3,
};

// dwCategory 1 (chat) and 2 (note) choose their view by the content form too; so does this one.
inline constexpr DWORD kRichCategoryFormed = 4;

// nLinkType of a link laid out as a web card; the pane keeps its view.
inline constexpr int32_t kLinkTypeWebCard = 2;

// A picture's source Type whose address is fetched as it is, with no size added (maps and the
// like).
inline constexpr DWORD kPicTypeFixedUrl = 2;
