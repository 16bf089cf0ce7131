// HTML pages of notes (the note's HTML in the editor page template, a file of the Html folder per
// item, rewritten when the note changes) and the files the store deletes at teardown. UI thread.
#include "client/basalt/KWFileSystem.h"
#include "core/codes/StoreFileKinds.h"
#include "core/ui/EditorPage.h"
#include "core/records/FileNames.h"
#include "core/text/GZipText.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/store/StoreShared.h"
#include "core/base/KWCoreLog.h"

namespace {

// The store kind of GetStoreFilePath for HTML pages.

BOOL WritePageFile(const CKWStringW& path, CKWStringW html, BOOL bIsZip) {
  // The string came in by value, so unpacking it here leaves the caller's copy packed.
  if (bIsZip) UnzipHtmlText(html);
  CKWComPtr<IKWFile> file;
  if (!FS::CreateFileW(path, FS::kFileCreate | FS::kFileReadWrite, &file) || !file) return FALSE;
  CKWComPtr<IKWBuffer> page;
  BuildEditorHtmlPage(html, FALSE, &page);
  HRESULT hr = S_OK;
  if (page && page->GetSize() > 0)
    hr = file->Write(page->GetData(), static_cast<DWORD>(page->GetSize()), nullptr);
  // The file is closed even after a failed write, and the result of closing counts too, because
  // buffered data may only fail to reach the disk at that point.
  const HRESULT closed = file->Close();
  // A page cut short is no page: the caller must not hand its path out.
  return SUCCEEDED(hr) && SUCCEEDED(closed);
}

}  // namespace

// Answers only for rich text items with the client's bid and the zipped note category. The HTML is
// handed out as stored: bIsZip tells the caller whether it still has to be unpacked, which
// WritePageFile does.
BOOL CKWCollectDataCenter::GetItemHtml(DWORD lid, CKWStringW& html, BOOL* bIsZip) {
  CKWComPtr<IKWData> item;
  if (FAILED(GetItemData(lid, &item)) || !item) return FALSE;
  if (item->GetDWord(ItemKey::dwItemType, 0) != ItemType_RichText ||
      item->GetDWord(ItemKey::dwBid, 0) != ItemRecord::kBidClient ||
      item->GetDWord(ItemKey::dwCategory, 0) != ItemRecord::kCategoryZippedNote)
    return FALSE;

  // A draft wins over the stored content, so the page shows the latest edit even before it
  // replaces the content.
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
  // This test also catches a failed GetItemHtml: GetItemHtmlFile ignores that result and relies on
  // the string having stayed empty.
  if (html.IsEmpty()) return FALSE;
  CKWStringW name;
  MakeGuidFileName(u".html", name);
  m_engine.GetStoreFilePath(kStoreFileHtml, name, path);
  if (WritePageFile(path, html, bIsZip)) return TRUE;
  // On failure the partial file is removed, but path still holds its name. A caller must therefore
  // look at the result before keeping the path.
  FS::DeleteFileW(path);
  return FALSE;
}

BOOL CKWCollectDataCenter::RewriteHtmlFile(const CKWStringW& path, const CKWStringW& html, BOOL bIsZip) {
  return WritePageFile(path, html, bIsZip);
}

// A pure lookup: it never creates a page, and leaves path untouched when the item has none.
BOOL CKWCollectDataCenter::FindItemHtmlFile(DWORD lid, CKWStringW& path) const {
  auto known = m_htmlFiles.find(lid);
  if (known == m_htmlFiles.end()) return FALSE;
  path = known->second;
  return TRUE;
}

// The first call for an item writes its page; later calls return the same path without reading the
// item again. Changed notes therefore need RefreshItemHtmlFile, which rewrites the file under the
// path already handed out.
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
  // Remembered only after a complete write, so a failed attempt is tried again on the next call.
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

// Nothing is deleted yet: the path waits in m_filesToDelete until CleanupStoreFiles runs in the
// destructor.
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

void CKWCollectDataCenter::DeleteQueuedFiles() {
  DeleteQueuedStoreFiles(m_engine.GetStoreRootPath(), m_filesToDelete, m_engine.Layout().logName);
}

// Removes the pages of all items at once. The paths in m_htmlFiles lead nowhere afterwards, so
// this belongs to teardown only.
void CKWCollectDataCenter::DeleteHtmlFolder() {
  FS::DeleteDirectory(FS::CombineQNC(m_engine.Layout().rootAlias, u"Html"));
}

void CKWCollectDataCenter::CleanupStoreFiles() {
  DeleteHtmlFolder();
  DeleteQueuedFiles();
}
