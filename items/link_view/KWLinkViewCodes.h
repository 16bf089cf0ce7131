// Event ids, timer ids and fixed values of the link view, its logic, its web card and the
// location view.
#pragma once

#include "client/com/KWTypes.h"
#include "client/pw/PWEventIds.h"

// Element events the link and location views use.
enum KWLinkViewEventId : DWORD {
  kLinkEventClick = 1,          // a click on a static
  kLinkEventCardOpen = 100,     // the card's open line was clicked (after it opened its URL)
  kLinkEventCardBrowser = 101,  // the card's browser line was clicked
  kLinkEventCardExhibit = 102,  // the card's picture panel was clicked (after it opened its URL)
  kLinkEventMenuChoice = 102,   // a menu item was chosen
  kLinkEventExhibitClick = kPWMsgLeftClick,  // the mouse message of a click on the picture panel
  kLinkEventStaticContext = 4101,
};

// The card's one-shot resize timer.
inline constexpr DWORD kWebCardResizeTimerId = 101;
inline constexpr DWORD kWebCardResizeDelayMs = 200;
// The image mode the link view gives its card's picture.
inline constexpr DWORD kWebCardImageModeFit = 4;

// Link types of a link item (nLinkType) and the card kinds the host's rich card takes.
inline constexpr DWORD kLinkTypeRichCard1 = 1;
inline constexpr DWORD kLinkTypeRichCard2 = 2;
inline constexpr int kRichCardKindOther = 17;
inline constexpr int kRichCardKind1 = 7;
inline constexpr int kRichCardKind2 = 8;
// The card callback's first argument when the host's card asks to be kept.
inline constexpr DWORD kRichCardKeepAlive = 0xFFFFFFFEu;
