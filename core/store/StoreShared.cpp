#include "core/store/StoreShared.h"

#include "client/basalt/KWFileSystem.h"
#include "core/text/GZipText.h"
#include "core/records/ItemRecord.h"

BOOL TableExists(CppSQLite3DB& db, const char* tableName, int* sqliteError) {
  if (sqliteError) *sqliteError = SQLITE_OK;
  if (!db.valid()) {
    if (sqliteError) *sqliteError = SQLITE_MISUSE;
    return FALSE;
  }
  CppSQLite3Buffer sql;
  sql.format("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=%Q;", tableName);
  CppSQLite3Query q = db.execQuery(sql);
  if (q.errorCode() != SQLITE_OK) {
    if (sqliteError) *sqliteError = q.errorCode();
    return FALSE;
  }
  if (q.eof()) return FALSE;
  return q.getIntField(0) > 0 ? TRUE : FALSE;
}

void DeleteDirectoryTask(CKWStringW folderPath) { FS::DeleteDirectory(folderPath); }

namespace {

bool IsNote(IKWData* item) {
  return item && item->GetDWord(ItemKey::dwItemType) == 5 && item->GetDWord(ItemKey::dwBid) == 1;
}

// The sub-tree whose strHtml is to be zipped, or null; `needHtmlFlag` asks for bIsHtml as well.
CKWComPtr<IKWData> HtmlToZip(IKWData* item, const char* key, bool needHtmlFlag) {
  CKWComPtr<IKWData> sub;
  if (FAILED(item->GetData(key, &sub)) || !sub) return nullptr;
  if (needHtmlFlag && !sub->GetBool(ItemKey::bIsHtml)) return nullptr;
  if (sub->GetBool(ItemKey::bIsZip)) return nullptr;
  if (sub->GetString(ItemKey::strHtml).IsEmpty()) return nullptr;
  return sub;
}

void ZipSubTreeHtml(IKWData* item, const char* key, bool needHtmlFlag) {
  CKWComPtr<IKWData> sub = HtmlToZip(item, key, needHtmlFlag);
  if (!sub) return;
  CKWStringW html = sub->GetString(ItemKey::strHtml);
  ZipHtmlText(html);
  sub->SetString(ItemKey::strHtml, html);
  sub->SetBool(ItemKey::bIsZip, true);
}

}  // namespace

HRESULT ZipRichTextHtml(IKWData* item) {
  if (!IsNote(item)) return S_OK;
  ZipSubTreeHtml(item, ItemKey::Content, true);
  ZipSubTreeHtml(item, ItemKey::Drafts, false);
  return S_OK;
}

BOOL RichTextHtmlNeedsZip(IKWData* item) {
  return IsNote(item) && (HtmlToZip(item, ItemKey::Content, true) || HtmlToZip(item, ItemKey::Drafts, false));
}

HRESULT SetBufferBytes(CKWComPtr<IKWBuffer>& holder, const BYTE* bytes, size_t length) {
  if (!holder) {
    HRESULT hr = Util::Data::CreateKWBuffer(&holder);
    if (FAILED(hr)) return hr;
  }
  return holder->SetData(bytes, bytes ? length : 0);
}
