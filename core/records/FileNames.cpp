/*
 * Builds file names and paths and checks a file's size before it is collected. Fresh names rest on
 * a new GUID, so they need no test for an existing file.
 */
#include "core/records/FileNames.h"

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "client/com/KWGuid.h"
#include "client/granite/KWContact.h"
#include "core/reports/DataReport.h"
#include "core/base/KWResources.h"

// GetFileSuffix gives the suffix without its point, so the point is added here; NewTempImagePath
// appends its suffix as given.
HRESULT MakeGuidFileName(const CKWStringW& source, CKWStringW& name) {
  name = CKWStringW(KWGuidToString(KWNewGuid()));
  const CKWStringW suffix = Util::FS::GetFileSuffix(source);
  if (!suffix.IsEmpty()) name += u"." + suffix;
  return S_OK;
}

void NewTempImagePath(CKWStringW& path, const CKWStringW& suffix) {
  CKWStringW name(KWGuidToString(KWNewGuid()));
  if (!suffix.IsEmpty()) name += suffix;
  path = FS::CombineQNC(u"TrovaryTempImagePath:", name);
}

// The path is turned into a plain file path first, because callers may pass an alias. A file of
// exactly 0xA00000 bytes is already too large, and each TRUE answer also sends a report.
BOOL IsFileTooLarge(const CKWStringW& path) {
  const CKWStringW plain = FS::ConvertToPureFile(path);
  if (plain.IsEmpty() || !FS::IsFileExist(plain)) return FALSE;
  CKWComPtr<IKWFile> file;
  UINT64 size = 0;
  if (!FS::CreateFileW(plain, FS::kFileRead, &file) || !file || FAILED(file->GetSize(&size))) return FALSE;
  file->Close();
  if (size < kMaxCollectFileSize) return FALSE;
  CKWDataReport::GetInstance()->ReportFileTooBig();
  return TRUE;
}

void GetMiscPathPrefix(CKWStringW& prefix) { prefix = GetPlatformModuleName() + u"misc:"; }

void GetUserHeadPath(CKWStringW& path, int chatType, DWORD chatFrameId, DWORD uin) {
  path = Util::Contact::Head::GetUserHeadFile(uin);
}
