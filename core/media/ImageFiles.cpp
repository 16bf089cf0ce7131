#include "core/media/ImageFiles.h"

#include "client/basalt/KWFileSystem.h"
#include "client/pixora/KWPicture.h"

void GetImageFileSize(const CKWStringW& path, DWORD* width, DWORD* height) {
  KWPictureInfo info;
  if (FAILED(KWPicture::ReadInfo(path.str(), &info))) return;
  if (width) *width = static_cast<DWORD>(info.width);
  if (height) *height = static_cast<DWORD>(info.height);
}

HRESULT ConvertImageFile(const CKWStringW& source, const CKWStringW& target) {
  // Callers name the source by alias too ("OSRoot:" + path when a picture is taken in).
  const CKWStringW plainSource = FS::ConvertToPureFile(source);
  if (plainSource.IsEmpty()) return E_FAIL;
  KWPictureInfo info;
  if (FAILED(KWPicture::ReadInfo(plainSource.str(), &info))) return E_FAIL;
  if (!info.hasOrientation || info.orientation == 0) return E_FAIL;
  const int transform = KWPicture::OrientationToTransform(info.orientation);
  if (transform < 0) return E_FAIL;
  KWBitmap bitmap;
  if (FAILED(KWPicture::Decode(plainSource.str(), &bitmap)) ||
      FAILED(KWPicture::Transform(bitmap, transform, &bitmap)))
    return E_FAIL;
  // The target is made through the host's file system, so an alias path (a temp picture's, say)
  // lands in its mounted folder; the encoder then writes the plain file.
  const CKWStringW plainTarget = FS::ConvertToPureFile(target);
  CKWComPtr<IKWFile> file;
  if (plainTarget.IsEmpty() || !FS::CreateFileW(plainTarget, FS::kFileCreate | FS::kFileReadWrite, &file) ||
      !file)
    return E_FAIL;
  file->Close();
  file.Release();
  return SUCCEEDED(KWPicture::Encode(bitmap, info.format, plainTarget.str())) ? S_OK : E_FAIL;
}
