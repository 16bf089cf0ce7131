// The keys and content types of the items the plug-in service builds, beyond the common item
// keys.
#pragma once

#include "client/com/KWTypes.h"

namespace PluginItemKey {
inline constexpr char strContentHtmlPath[] = "strContentHtmlPath";
inline constexpr char arrayReplacePicList[] = "arrayReplacePicList";
inline constexpr char dwAttachmnetNumber[] = "dwAttachmnetNumber";

inline constexpr DWORD kLinkContentType = 2;
inline constexpr DWORD kRichTextContentType = 5;
}  // namespace PluginItemKey
