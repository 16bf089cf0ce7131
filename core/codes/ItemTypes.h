// The content types of items.
#pragma once

#include "client/com/KWTypes.h"

// What an item holds; any other stored value reads as unknown.
enum ItemType : DWORD {
  ItemType_Unknown = 0,
  ItemType_Text = 1,
  ItemType_Link = 2,
  ItemType_Pic = 3,
  ItemType_File = 4,
  ItemType_RichText = 5,
  ItemType_Audio = 6,
  ItemType_HQAudio = 7,
  ItemType_Location = 8,
};
