// The chat source of a new item, shared by the logic classes whose items come from a chat (text,
// file, voice clips, locations): the default object's new item, then the author as the title and
// the chat as the source line.
#pragma once

#include "client/basalt/KWData.h"
#include "public/IKWCollectionLogic.h"

// The logic classes' FillSourceInfo: `inner` (the class's default object) builds the item from
// the chat data; its author and source lines follow. S_OK whatever the default object answered;
// the item is null when it built none. E_POINTER for a null out pointer.
HRESULT FillChatSourceInfo(IKWCollectionLogic* inner, DWORD dwItemType, IKWData* pChatData, IKWData** ppItem);
