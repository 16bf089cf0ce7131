// The item filter of the collection window's lists: the folder test, the type test of the
// filter bits (ItemFilterBits.h) and the keyword search over an item's texts. Each test decides
// from the item record alone, without the database. The store's loads, the logic base's list
// handling and the window's data filters all filter through these functions; the group
// collections put their own group test in front of ItemMatchTypeAndKeyword.
//
// Threads: the functions are called on the logic loop (store loads, list batches) and on the UI
// thread (data filters). They only read the trees they are given, but a tree must not change
// while it is read: a caller on the logic loop hands in trees that no other thread changes (the
// store filters private copies of its cached items, never the cached trees themselves). A
// message pack under Content.iMsgPack is shared by such copies and is only read.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "core/records/ItemFilterBits.h"

// Answers whether the store holds a record of the folder. The store hands its test down through
// the module context (CKWModuleContext::Provide<IKWKnownFolders>) when it opens and withdraws it
// when it goes; without one no folder counts as known. It is called on the logic loop and the UI
// thread alike.
struct IKWKnownFolders {
  virtual BOOL IsKnownFolder(DWORD folderId) = 0;

 protected:
  ~IKWKnownFolders() = default;
};

// The folder test (0xFFFFFFFF every item; 0 the items in no folder or in a folder the store does
// not know; any other id the items of that folder), then ItemMatchTypeAndKeyword. FALSE for a
// null item.
BOOL ItemMatchFilter(IKWData* item, DWORD folderId, DWORD dwBit, const CKWStringW& keyword);

// The type test (dwBit 0 or the keyword bit alone: every type; else at least one set bit must
// select the item; bits outside the table select nothing), then ItemMatchKeyword. FALSE for a
// null item.
BOOL ItemMatchTypeAndKeyword(IKWData* item, DWORD dwBit, const CKWStringW& keyword);

// The data filters' test: a rich-text note of category 2 (written by the user) passes whatever
// the filter says and sets *pbIsNote; any other item passes by ItemMatchFilter. *pbIsNote (may
// be null) is cleared first. FALSE for a null item.
BOOL ItemMatchListFilter(IKWData* item, DWORD folderId, DWORD dwBit, const CKWStringW& keyword,
                         BOOL* pbIsNote);

// The items of `items` that pass ItemMatchFilter, in their order, in a new array handed out in
// *out (the same trees, not copies). A null or empty input leaves *out untouched and answers
// S_FALSE; E_POINTER for a null out.
HRESULT FilterItems(IKWArray* items, IKWArray** out, DWORD folderId, DWORD dwBit, const CKWStringW& keyword);

// The group lists' test: the item is of the group (a missing dwGroupId counts as group 0) and
// passes ItemMatchTypeAndKeyword. Group items have no folders.
BOOL GroupItemMatchFilter(IKWData* item, DWORD dwGroupId, DWORD dwBit, const CKWStringW& keyword);
// The items that pass GroupItemMatchFilter, as FilterItems hands them out.
HRESULT FilterGroupItems(IKWArray* items, IKWArray** out, DWORD dwGroupId, DWORD dwBit, const CKWStringW& keyword);

// The keyword test alone: passes while the keyword bit is clear or the keyword is empty; else
// the keyword, lower-cased, must match the author, the source, the titles or the body.
BOOL ItemMatchKeyword(IKWData* item, DWORD dwBit, const CKWStringW& keyword);

// The four text groups of the keyword test, each TRUE at its first matching text. The author's
// name is also matched by the keyword's pinyin.
BOOL MatchItemAuthor(const CKWStringW& keyword, IKWData* item);
BOOL MatchItemSource(const CKWStringW& keyword, IKWData* item);
BOOL MatchItemContentTexts(const CKWStringW& keyword, IKWData* item);
BOOL MatchItemBody(const CKWStringW& keyword, IKWData* item);
