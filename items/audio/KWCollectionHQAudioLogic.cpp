/*
 * Does the file work behind a voice clip: it finds out whether a saved copy exists, copies the
 * clip to a place the user picks and shows that copy in its folder. Two paths are kept apart:
 * filePath_ is the local source, while the path of the copy lives in the item's Content and is
 * read again through the manager on each use. Saving runs dialog, copy and record in that order,
 * and a failed step keeps the record from changing.
 */
#include "items/audio/KWCollectionHQAudioLogic.h"

#include "client/basalt/KWFileSystem.h"
#include "client/pw/PWMessageBox.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/CallbackKinds.h"
#include "core/records/ItemRecord.h"
#include "items/file/KWFileJobs.h"
#include "public/ITrovaryMgr.h"

namespace {
constexpr char kSavedPathKey[] = "strSavedPath";
}  // namespace

HRESULT CKWCollectionHQAudioLogic::SetFilePath(const char16_t* path) {
  filePath_ = CKWStringW(path ? path : u"");
  return S_OK;
}

// False can still leave item set when only its Content is missing, so the result is what callers
// must test, not the pointers.
bool CKWCollectionHQAudioLogic::GetItemContent(CKWComPtr<IKWData>& item, CKWComPtr<IKWData>& content) {
  CKWComPtr<ITrovaryMgr> mgr;
  DWORD lid = 0;
  GetItemId(&lid);
  if (!GetTrovaryMgr(&mgr) || !mgr || FAILED(mgr->GetItem(lid, &item)) || !item) return false;
  return SUCCEEDED(item->GetData(ItemKey::Content, &content)) && content;
}

// S_OK says that the item and its Content were found; whether a copy exists is told by saved
// alone.
HRESULT CKWCollectionHQAudioLogic::ValidateFile(BOOL* saved) {
  if (!saved) return E_INVALIDARG;
  *saved = FALSE;
  CKWComPtr<ITrovaryMgr> mgr;
  GetTrovaryMgr(&mgr);
  DWORD lid = 0;
  CKWStringW cid;
  GetItemCid(&cid);
  GetItemId(&lid);
  CKWComPtr<IKWData> item;
  if (!mgr || FAILED(mgr->GetItem(lid, &item)) || !item) {
    TROVARY_LOG(kLogProgress, u"CKWCollectionHQAudioLogic::ValidateFile!该项被删除[dwLocalID=%d][strCid=%s]", lid,
                cid.c_str());
    return E_FAIL;
  }
  CKWComPtr<IKWData> content;
  if (FAILED(item->GetData(ItemKey::Content, &content)) || !content) {
    TROVARY_LOG(kLogProgress, u"CKWCollectionHQAudioLogic::ValidateFile!没有详情??[dwLocalID=%d][strCid=%s]", lid,
                cid.c_str());
    return E_FAIL;
  }
  // A recorded path whose file has gone counts as not saved. If filePath_ still exists, the result
  // is then simply FALSE, and the detail is fetched only when that source is missing as well.
  const CKWStringW savedPath = content->GetString(kSavedPathKey);
  if (!savedPath.IsEmpty() && FS::IsFileExist(MakeOSRootPath(savedPath).c_str())) {
    *saved = TRUE;
  } else if (filePath_.IsEmpty() || !FS::IsFileExist(filePath_.c_str())) {
    // Fetching the detail again brings the audio file back.
    mgr->FetchDetail(lid);
  }
  return S_OK;
}

HRESULT CKWCollectionHQAudioLogic::SaveAs(IKWCallback* callback) {
  if (!callback) return E_FAIL;
  CKWStringW path;
  // The returned BOOL can be ignored: an empty path makes CopySavedFile fail, so a dialog that
  // yields no path reaches the callback as kViewJobFailed.
  SelectSavePath(path);
  const HRESULT hr = CopySavedFile(path);
  callback->Invoke(FAILED(hr) ? kViewJobFailed : kViewJobSucceeded, nullptr);
  return hr;
}

DWORD CKWCollectionHQAudioLogic::OwnerWindow() {
  CKWComPtr<IUnknown> view;
  GetEntity(&view);
  return WindowOf(view);
}

BOOL CKWCollectionHQAudioLogic::SelectSavePath(CKWStringW& path) {
  CKWStringW qualifier, name;
  FS::SplitQNC(filePath_.c_str(), qualifier, name);
  path = AskSaveFilePath(OwnerWindow(), name, GetFileExtension(filePath_.c_str()));
  return path.IsEmpty() ? FALSE : TRUE;
}

HRESULT CKWCollectionHQAudioLogic::CopySavedFile(const CKWStringW& destination) {
  if (destination.IsEmpty()) return E_FAIL;
  const CKWStringW source = FS::ConvertToPureFile(filePath_.c_str());
  // The save dialog already asked before replacing a file, so a confirmed name is overwritten.
  if (!FS::CopyFileW(source.c_str(), destination.c_str(), FALSE)) return E_FAIL;
  // Recorded only after the copy succeeded, so a failed copy leaves the earlier record in place.
  RememberSavedPath(destination);
  return S_OK;
}

// An empty path clears the record in Content but skips the transfers entry, where the path itself
// serves as the key.
void CKWCollectionHQAudioLogic::RememberSavedPath(const CKWStringW& path) {
  CKWComPtr<IKWData> item, content;
  if (GetItemContent(item, content)) content->SetString(kSavedPathKey, path.c_str());
  CKWComPtr<IKWData> entry;
  // The client's file transfers list every saved file under its own path.
  if (!path.IsEmpty() && GetFileTransfersEntry(&entry)) entry->SetString(path.ToUtf8().c_str(), path.c_str());
}

HRESULT CKWCollectionHQAudioLogic::OpenFolder(IKWCallback* callback) {
  if (!callback) return E_FAIL;
  CKWComPtr<IKWData> item, content;
  if (GetItemContent(item, content)) {
    const CKWStringW full = MakeOSRootPath(content->GetString(kSavedPathKey));
    if (FS::IsFileExist(full.c_str())) {
      ShowFileInFolder(FS::ConvertToPureFile(full.c_str()));
      return S_OK;
    }
  }
  ShowFileWarning(OwnerWindow(), LoadFileText(u"Trovary_FileFolderOpenError"), MB_ICONINFORMATION | MB_OK);
  // Forgetting the path makes the next ValidateFile answer not saved. The callback carries the
  // failure, and S_OK is still returned; a folder that was shown returns earlier without any
  // callback.
  RememberSavedPath(CKWStringW());
  callback->Invoke(kViewJobFailed, nullptr);
  return S_OK;
}
