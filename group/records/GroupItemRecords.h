// Group item records without the store: a new group item from a chat context or from a server
// record, and two buffer helpers. A group item is an item record
// with one more key, dwGroupId (the group's code); everything else is the personal record's.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "core/records/ItemSearch.h"

// A new group item of `dwItemType` from the chat context: as the personal NewItemDataFromChat
// (author, chat, category 1 and app id 30243 by default, local time now, never synchronised,
// bid 1, no re-uploads, status 1) with the context's dwGroupId (0 when missing) instead of a
// folder. E_FAIL for a missing context.
HRESULT NewGroupItemDataFromChat(DWORD dwItemType, IKWData* chatContext, IKWData** outItem);
// A new item from a server comm_info record (CommInfoToItemData) with the group's id. E_FAIL
// when the record does not convert.
HRESULT GroupCommInfoToItemData(DWORD dwGroupId, DWORD dwItemType, IKWData* commInfo, IKWData** outItem);

// The group filter of a list (GroupItemMatchFilter, FilterGroupItems) lives with the personal
// one in core/records/ItemSearch.h.

// Copies the source's bytes into the target buffer (created when empty); a null source releases
// the target.
HRESULT AssignBuffer(CKWComPtr<IKWBuffer>& target, IKWBuffer* source);
// The buffer's bytes read as UTF-16LE (an odd last byte is dropped); empty without a buffer.
HRESULT BufferToString(IKWBuffer* buffer, CKWStringW& text);
