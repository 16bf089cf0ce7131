/*
 * Turns picture types, file names and Base64 text into checked suffixes, new paths and files. Both
 * suffix functions share one test, so page text that fails it never becomes part of a path. The
 * path is made first and handed to the writer, which checks both sizes before it creates the file.
 */
#include "editor/workers/TempImageFiles.h"

#include "client/basalt/CKWCommPack.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "core/records/FileNames.h"
#include "core/text/Base64.h"

namespace TempImageFiles {
namespace {

constexpr int kMaxSuffixLength = 10;

// For example "png" passes, while "svg+xml" fails at the plus sign and so gives no suffix.
bool IsPlainSuffix(const CKWStringW& text) {
  if (text.IsEmpty() || text.GetLength() > kMaxSuffixLength) return false;
  for (char16_t c : text.str()) {
    const bool alnum = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

CKWStringW SuffixOfImgType(const CKWStringW& imgType) {
  if (imgType.IsEmpty()) return CKWStringW(u".");
  return IsPlainSuffix(imgType) ? u"." + imgType : CKWStringW();
}

CKWStringW SuffixOfFile(const CKWStringW& path) {
  const CKWStringW suffix = Util::FS::GetFileSuffix(path);
  return IsPlainSuffix(suffix) ? u"." + suffix : CKWStringW();
}

CKWStringW NewPlainPath(const CKWStringW& suffix) {
  CKWStringW path;
  NewTempImagePath(path, suffix);
  return FS::ConvertToPureFile(path);
}

bool WriteBase64(const CKWStringA& base64, const CKWStringW& path) {
  // Four characters give three bytes: a text that cannot fit the cap is refused undecoded.
  constexpr size_t kMaxTextLength = (kMaxTempPictureBytes + 2) / 3 * 4;
  if (path.IsEmpty() || static_cast<size_t>(base64.GetLength()) > kMaxTextLength) return false;
  CKWCommPack pack;
  Base64DecodeToPack(base64, pack);
  // The length test above lets 13981016 characters through, which can decode to 10485762 bytes,
  // two over the cap, so the decoded size is tested too.
  if (pack.GetSize() == 0 || pack.GetSize() > kMaxTempPictureBytes) return false;
  CKWComPtr<IKWFile> file;
  if (!FS::CreateFileW(path, FS::kFileCreate | FS::kFileReadWrite, &file) || !file) return false;
  DWORD written = 0;
  const HRESULT hr = file->Write(pack.GetData(), static_cast<DWORD>(pack.GetSize()), &written);
  // Closed before the result is judged, so the delete below does not meet a file still open here.
  file->Close();
  if (SUCCEEDED(hr) && written == pack.GetSize()) return true;
  FS::DeleteFileW(path);
  return false;
}

}  // namespace TempImageFiles
