// Small pieces that the personal store and the group store share: the table test, the removal
// of a moved-aside store folder, the compressed form of note HTML in a row, the row-BLOB holder,
// and the records bound to page-load tasks.
//
// Posted store tasks are the weak-bound tasks of KWWeakRefOwner.h (MakeTask with one 32-bit
// value, a string or a PageQueryResult); the stores are CKWStoreSingleton objects.
#pragma once

#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/granite/CppSQLite3.h"
#include "core/store/StorePaging.h"

// TRUE when the connection's schema holds a table of that name. `sqliteError`, when given,
// receives SQLITE_OK when the schema was read, else the code of the failed read (busy, locked,
// not a database, ...), for which the answer is FALSE too.
BOOL TableExists(CppSQLite3DB& db, const char* tableName, int* sqliteError = nullptr);

// The body of the task that removes a store folder that was moved aside, with all it holds.
void DeleteDirectoryTask(CKWStringW folderPath);

// For a note (dwItemType 5, dwBid 1): the HTML of Content (with bIsHtml) and of Drafts, unless
// already zipped or empty, becomes its zipped form with bIsZip 1. Other items are left alone.
// Applied to the copy of a record that goes into a row; always S_OK.
HRESULT ZipRichTextHtml(IKWData* item);
// Whether ZipRichTextHtml would change the item.
BOOL RichTextHtmlNeedsZip(IKWData* item);

// Deletes the queued files of a store and empties the queue. Paths come from item records and
// the callers, so a path may name any file of the machine: only files below the store's item
// folders (Image, Audio, Html, Temp of `storeRoot`) are deleted; anything else stays, with a log
// line that begins with `logName`.
void DeleteQueuedStoreFiles(const CKWStringW& storeRoot, std::vector<CKWStringW>& files, const char16_t* logName);

// Puts the bytes into the holder's buffer, creating it when the holder is empty.
HRESULT SetBufferBytes(CKWComPtr<IKWBuffer>& holder, const BYTE* bytes, size_t length);

// What a page-load task is asked for.
struct PageQuery {
  PageQuery() = default;
  PageQuery(const DWORD* folderId, const DWORD* bit, const CKWStringW* keyword, const UINT64* pagingTime)
      : dwFolderId(*folderId), dwBit(*bit), strKeyword(*keyword), u64PagingTime(*pagingTime) {}

  DWORD dwFolderId = 0xFFFFFFFFu;
  DWORD dwBit = 0;
  CKWStringW strKeyword;
  UINT64 u64PagingTime = ~UINT64(0);
  // Where the page starts (the request) or where the load ended (the result); u64PagingTime is
  // its server time.
  StorePageCursor cursor;
};

// What a page-load task hands back: the query and the local ids it found. Copies share the
// array (counted).
struct PageQueryResult : PageQuery {
  PageQueryResult() = default;
  PageQueryResult(const PageQuery& query, IKWArray* lids) : PageQuery(query), arrLids(lids) {}

  CKWComPtr<IKWArray> arrLids;
};
