// HTML pages of notes (the note's HTML in the editor page template, a file of the Html folder per
// item, rewritten when the note changes) and the files the store deletes at teardown. UI thread.
#include <filesystem>
#include <system_error>

#include "client/basalt/KWFileSystem.h"
#include "core/ui/EditorPage.h"
#include "core/records/FileNames.h"
#include "core/text/GZipText.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"

namespace {

namespace fs = std::filesystem;

// The store kind of GetStoreFilePath for HTML pages.
constexpr DWORD kHtmlFileKind = 4;

BOOL WritePageFile(const CKWStringW& path, CKWStringW html, BOOL bIsZip) {
  if (bIsZip) UnzipHtmlText(html);
  CKWComPtr<IKWFile> file;
  if (!FS::CreateFileW(path, FS::kFileCreate | FS::kFileReadWrite, &file) || !file) return FALSE;
  CKWComPtr<IKWBuffer> page;
  BuildEditorHtmlPage(html, FALSE, &page);
  HRESULT hr = S_OK;
  if (page && page->GetSize() > 0)
    hr = file->Write(page->GetData(), static_cast<DWORD>(page->GetSize()), nullptr);
  const HRESULT closed = file->Close();
  // A page cut short is no page: the caller must not hand its path out.
  return SUCCEEDED(hr) && SUCCEEDED(closed);
}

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

BOOL CKWCollectDataCenter::GetItemHtml(DWORD lid, CKWStringW& html, BOOL* bIsZip) {
  CKWComPtr<IKWData> item;
  if (FAILED(GetItemData(lid, &item)) || !item) return FALSE;
  if (item->GetDWord(ItemKey::dwItemType, 0) != ItemType_RichText ||
      item->GetDWord(ItemKey::dwBid, 0) != ItemRecord::kBidClient ||
      item->GetDWord(ItemKey::dwCategory, 0) != ItemRecord::kCategoryZippedNote)
    return FALSE;

  CKWComPtr<IKWData> drafts;
  if (SUCCEEDED(item->GetData(ItemKey::Drafts, &drafts)) && drafts) {
    if (bIsZip) *bIsZip = drafts->GetBool(ItemKey::bIsZip) ? TRUE : FALSE;
    html = drafts->GetString(ItemKey::strHtml);
    return TRUE;
  }
  CKWComPtr<IKWData> content;
  if (FAILED(item->GetData(ItemKey::Content, &content)) || !content) return FALSE;
  if (bIsZip) *bIsZip = content->GetBool(ItemKey::bIsZip) ? TRUE : FALSE;
  if (!content->GetBool(ItemKey::bIsHtml)) return FALSE;
  html = content->GetString(ItemKey::strHtml);
  return TRUE;
}

BOOL CKWCollectDataCenter::WriteNewHtmlFile(CKWStringW& path, const CKWStringW& html, BOOL bIsZip) {
  if (html.IsEmpty()) return FALSE;
  CKWStringW name;
  MakeGuidFileName(u".html", name);
  GetStoreFilePath(kHtmlFileKind, name, path);
  if (WritePageFile(path, html, bIsZip)) return TRUE;
  FS::DeleteFileW(path);
  return FALSE;
}

BOOL CKWCollectDataCenter::RewriteHtmlFile(const CKWStringW& path, const CKWStringW& html, BOOL bIsZip) {
  return WritePageFile(path, html, bIsZip);
}

HRESULT CKWCollectDataCenter::GetItemHtmlFile(DWORD lid, CKWStringW& path) {
  auto known = m_htmlFiles.find(lid);
  if (known != m_htmlFiles.end()) {
    path = known->second;
    return S_OK;
  }
  CKWStringW html;
  BOOL zipped = FALSE;
  GetItemHtml(lid, html, &zipped);
  CKWStringW written;
  if (!WriteNewHtmlFile(written, html, zipped)) {
    path.Empty();
    return E_FAIL;
  }
  m_htmlFiles[lid] = written;
  path = written;
  return S_OK;
}

HRESULT CKWCollectDataCenter::RefreshItemHtmlFile(DWORD lid, DWORD) {
  auto known = m_htmlFiles.find(lid);
  if (known == m_htmlFiles.end()) {
    CKWStringW path;
    GetItemHtmlFile(lid, path);
    return S_OK;
  }
  CKWStringW html;
  BOOL zipped = FALSE;
  GetItemHtml(lid, html, &zipped);
  RewriteHtmlFile(known->second, html, zipped);
  return S_OK;
}

HRESULT CKWCollectDataCenter::AddFileToDelete(const CKWStringW& path) {
  if (!path.IsEmpty()) m_filesToDelete.push_back(path);
  return S_OK;
}

void CKWCollectDataCenter::QueueRelatedFiles(IKWData* record) {
  if (!record) return;
  CKWComPtr<IKWArray> files;
  if (FAILED(record->GetArray(ItemKey::RelatedFiles, &files)) || !files) return;
  for (size_t i = 0; i < files->GetCount(); ++i)
    if (files->GetKind(i) == KWDataKind::String) AddFileToDelete(files->GetString(i));
}

// Paths come from item records and the manager's callers, so a path may name any file of the
// machine. Only files below the store's item folders (Image, Audio, Html, Temp of the store's
// own root) are deleted; the store file beside them and everything else stays, with a log line.
// The folder holding the file is resolved through its links before the check, so a link inside
// the store cannot lead the delete elsewhere; a link that is itself the file is removed as a link.
void CKWCollectDataCenter::DeleteQueuedFiles() {
  const fs::path root = PlainFolder(GetStoreRootPath());
  std::vector<fs::path> folders;
  for (const char* sub : {"Image", "Audio", "Html", "Temp"}) {
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(root / sub, ec);
    if (!ec) folders.push_back(std::move(folder));
  }

  for (const CKWStringW& queued : m_filesToDelete) {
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
      TROVARY_LOG(kLogDetail, u"CKWCollectDataCenter::DeleteQueuedFiles!skip file outside the store[%s]",
                  queued.c_str());
      continue;
    }
    const CKWStringW targetPath = CKWStringW::FromUtf8(target.string());
    if (FS::DeleteFileW(targetPath)) continue;
    const DWORD error = FS::GetLastError();
    // A file queued twice, or removed by its owner already, is gone as wanted. A file still open
    // elsewhere is unlinked all the same here, so a failure left is one that a later try would
    // meet too (no rights): it is logged and left.
    if (error != FS::kErrorFileNotFound && error != FS::kErrorPathNotFound)
      TROVARY_LOG(kLogDetail, u"CKWCollectDataCenter::DeleteQueuedFiles!delete failed[%s][err=%u]", queued.c_str(),
                  error);
  }
  m_filesToDelete.clear();
}

void CKWCollectDataCenter::DeleteHtmlFolder() {
  FS::DeleteDirectory(FS::CombineQNC(m_layout.rootAlias, u"Html"));
}

void CKWCollectDataCenter::CleanupStoreFiles() {
  DeleteHtmlFolder();
  DeleteQueuedFiles();
}
