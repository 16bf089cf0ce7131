#include "core/store/StoreShared.h"

#include <filesystem>
#include <system_error>

#include "client/basalt/KWFileSystem.h"
#include "core/text/GZipText.h"
#include "core/records/ItemRecord.h"
#include "core/base/KWCoreLog.h"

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

namespace {

namespace fs = std::filesystem;

// A plain path with '/' separators and without a trailing one.
fs::path PlainFolder(const CKWStringW& folder) {
  std::string text = folder.ToUtf8();
  for (char& c : text)
    if (c == '\\') c = '/';
  return fs::path(text).lexically_normal();
}

// True when `file` lies below `folder` (both absolute, canonical).
bool IsBelow(const fs::path& file, const fs::path& folder) {
  const fs::path rel = file.lexically_relative(folder);
  if (rel.empty() || rel == ".") return false;
  return *rel.begin() != "..";
}

}  // namespace

// The folder holding the file is resolved through its links before the check, so a link inside
// the store cannot lead the delete elsewhere; a link that is itself the file is removed as a link.
void DeleteQueuedStoreFiles(const CKWStringW& storeRoot, std::vector<CKWStringW>& files, const char16_t* logName) {
  const fs::path root = PlainFolder(storeRoot);
  std::vector<fs::path> folders;
  for (const char* sub : {"Image", "Audio", "Html", "Temp"}) {
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(root / sub, ec);
    if (!ec) folders.push_back(std::move(folder));
  }

  for (const CKWStringW& queued : files) {
    const CKWStringW plain = FS::ConvertToPureFile(queued);
    bool inside = false;
    fs::path target;
    if (!plain.IsEmpty()) {
      const fs::path file(plain.ToUtf8());
      const fs::path name = file.filename();
      std::error_code ec;
      const fs::path parent = fs::weakly_canonical(file.parent_path(), ec);
      if (!ec && !name.empty() && name != "." && name != "..") {
        target = parent / name;
        for (const fs::path& folder : folders)
          if (IsBelow(target, folder)) inside = true;
      }
    }
    if (!inside) {
      TROVARY_LOG(kLogDetail, u"%s::DeleteQueuedFiles!skip file outside the store[%s]", logName, queued.c_str());
      continue;
    }
    const CKWStringW targetPath = CKWStringW::FromUtf8(target.string());
    if (FS::DeleteFileW(targetPath)) continue;
    const DWORD error = FS::GetLastError();
    // A file queued twice, or removed by its owner already, is gone as wanted. A file still open
    // elsewhere is unlinked all the same here, so a failure left is one that a later try would
    // meet too (no rights): it is logged and left.
    if (error != FS::kErrorFileNotFound && error != FS::kErrorPathNotFound)
      TROVARY_LOG(kLogDetail, u"%s::DeleteQueuedFiles!delete failed[%s][err=%u]", logName, queued.c_str(), error);
  }
  files.clear();
}
