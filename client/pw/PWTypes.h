// Value types of the GUI framework: points, sizes, rectangles, element kinds, key modifiers and
// the fixed metrics by which the headless framework measures text.
#pragma once

#include <cstdint>

#include "client/com/KWTypes.h"

struct PWPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PWPoint&) const = default;
};

struct PWSize {
  int32_t cx = 0;
  int32_t cy = 0;
  bool operator==(const PWSize&) const = default;
};

// Four 32-bit values, passed by value through the frame operations.
struct PWRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Contains(PWPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const PWRect&) const = default;
};

// Element kinds (IPWElement::GetKind).
enum PWKind : DWORD {
  kPWKindElement = 0,
  kPWKindFrame = 1,
  kPWKindPanel = 2,
  kPWKindStatic = 3,
  kPWKindImage = 4,
  kPWKindButton = 5,
  kPWKindProgress = 6,
  kPWKindEdit = 7,
  kPWKindRichEdit = 8,
  kPWKindScrollView = 9,
  kPWKindScrollBar = 10,
  kPWKindSelectGroup = 11,
  kPWKindPopupList = 12,
  kPWKindListItem = 13,
  kPWKindTree = 14,
  kPWKindMenu = 15,
  kPWKindWindow = 16,
  kPWKindWebView = 17,
  kPWKindComboBox = 18,
  kPWKindExtensionBar = 19,
};

// Accessibility roles an element answers (IPWFrameAux::GetAccessibleRole).
enum PWAccessibleRole : DWORD {
  kPWRoleClient = 10,
  kPWRoleText = 42,
  kPWRolePushButton = 43,
  kPWRoleComboBox = 46,
};

// Modifier keys of an input event (bits).
enum PWModifier : DWORD {
  kPWModNone = 0,
  kPWModCtrl = 1,
  kPWModShift = 2,
  kPWModAlt = 4,
};

// Key codes the driver and the edits know.
enum PWKey : DWORD {
  kPWKeyBack = 0x08,
  kPWKeyTab = 0x09,
  kPWKeyReturn = 0x0D,
  kPWKeyEscape = 0x1B,
  kPWKeyUp = 0x26,
  kPWKeyDown = 0x28,
  kPWKeyF5 = 0x74,
  kPWKeyDelete = 0x2E,
  kPWKeyA = 0x41,
  kPWKeyC = 0x43,
  kPWKeyV = 0x56,
  kPWKeyX = 0x58,
};

// Text is measured at a fixed width per character and height per line, so that tests can state
// sizes.
inline constexpr int32_t kPWCharWidth = 7;
inline constexpr int32_t kPWLineHeight = 16;
// One wheel notch scrolls a scroll view by this many pixels.
inline constexpr int32_t kPWWheelStep = 48;
// One wheel notch as the event carries it.
inline constexpr int32_t kPWWheelDelta = 120;
