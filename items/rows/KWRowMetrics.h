// The layout metrics every list row and per-type item shares; fixed, never changed at run time.
#pragma once

#include <cstdint>

inline constexpr int32_t kRowAvatarLeft = 9;
inline constexpr int32_t kRowAvatarTop = 10;
// The status icon sits this much higher than the avatar.
inline constexpr int32_t kRowStatusIconRaise = 4;
inline constexpr int32_t kRowTextTop = 7;
// The text top without the system's "Microsoft YaHei" support.
inline constexpr int32_t kRowTextTopNoYaHei = 8;
inline constexpr int32_t kRowRightMargin = 8;
inline constexpr int32_t kRowContentMetric = 10;
inline constexpr int32_t kRowNameGap = 8;
inline constexpr int32_t kRowAvatarSize = 28;
// What a name gives up to the space between the avatar and the time.
inline constexpr int32_t kRowNameSlack = 24;

// The content panel of a per-type item: left of it the avatar, above it the name line.
inline constexpr int32_t kRowPanelLeft = kRowNameGap + kRowAvatarLeft + kRowAvatarSize;  // 45
inline constexpr int32_t kRowPanelTop = kRowAvatarSize - 8 + kRowAvatarTop;               // 30
inline constexpr int32_t kRowPanelRight = kRowRightMargin;                                // 8
inline constexpr int32_t kRowPanelBottom = kRowContentMetric;                             // 10
// A row with a content panel is the panel's height plus this.
inline constexpr int32_t kRowPanelExtraHeight = kRowContentMetric + kRowAvatarSize + kRowAvatarTop - 8;  // 40

// Colours of the row's texts (ARGB): the collector's name, and the time under a title.
inline constexpr uint32_t kRowMainTextColor = 0xFF000000u;
inline constexpr uint32_t kRowSubTextColor = 0xFF6E6E6Du;
// Size of the row's text font.
inline constexpr uint32_t kRowFontSize = 9;
