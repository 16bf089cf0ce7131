// The keys and content types of the items the plug-in service builds, beyond the common item
// keys.
#pragma once

#include "client/com/KWTypes.h"
#include "core/records/ItemRecord.h"

namespace PluginItemKey {
// The editor window that receives the page reads them too: their home is the item keys.
using ItemKey::arrayReplacePicList;
using ItemKey::dwAttachmnetNumber;
using ItemKey::strContentHtmlPath;

inline constexpr DWORD kLinkContentType = 2;
inline constexpr DWORD kRichTextContentType = 5;
}  // namespace PluginItemKey
