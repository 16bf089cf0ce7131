// The names an item's rows and views show for its author, its source and its chat, from the
// host's contact and group directory. Group ids in items are group codes.
#pragma once

#include "client/basalt/KWString.h"

// Source types of GetSourceShowName.
enum ItemSourceType : DWORD {
  ItemSource_Contact = 1,
  ItemSource_Group = 2,
  ItemSource_Discuss = 3,
  ItemSource_Email = 4,
  ItemSource_Phone = 5,
};

void GetAuthorShowName(CKWStringW& name, int chatType, DWORD groupOrDiscussId, DWORD authorUin);
void GetSourceShowName(CKWStringW& name, DWORD sourceType, DWORD groupOrDiscussId, DWORD uin);
void GetChatName(CKWStringW& name, int chatType, DWORD id);
