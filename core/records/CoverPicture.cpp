/*
 * Picks one picture to stand for an item, finds its file, cuts it to a wanted aspect and queues
 * its download. SelectCoverPicture makes the choice for both GetCoverPicturePath and
 * QueueCoverDownload, so the path and the download follow the same rule. Choosing may write to the
 * tree, since sizes read from files are kept in CustomeData. LoadImageTexture works apart from the
 * item tree, on a path alone, and takes its cut from FitAspectRect.
 */
#include "core/records/CoverPicture.h"

#include <algorithm>
#include <cstring>

#include "core/media/ImageFiles.h"
#include "core/records/ItemRecord.h"

HRESULT SelectCoverPicture(IKWArray* picInfos, IKWData** out) {
  if (!picInfos || picInfos->GetCount() == 0 || !out) return E_FAIL;
  size_t best = 0;
  DWORD bestScore = 0;
  for (size_t i = 0; i < picInfos->GetCount(); ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(picInfos->GetData(i, &entry)) || !entry) continue;
    CKWComPtr<IKWData> custom;
    entry->GetData(ItemKey::CustomeData, &custom);
    DWORD width = custom ? custom->GetDWord(ItemKey::dwPicWidth, 0) : 0;
    DWORD height = custom ? custom->GetDWord(ItemKey::dwPicHeight, 0) : 0;
    // The file is read only when both sides are 0; a record with just one side missing keeps it
    // and scores 0. Storing the result spares the next call the file access. Without CustomeData
    // the size still counts but is not kept.
    if (!custom || (width == 0 && height == 0)) {
      GetImageFileSize(entry->GetString(ItemKey::PicRealPath), &width, &height);
      if (custom && (width != 0 || height != 0)) {
        custom->SetDWord(ItemKey::dwPicWidth, width);
        custom->SetDWord(ItemKey::dwPicHeight, height);
      }
    }
    const DWORD score = std::min(width, height);
    // Strictly greater, so the earlier entry wins a tie. An 800 x 100 picture scores 100 and loses
    // to a 300 x 200 one with 200.
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return picInfos->GetData(best, out);
}

void GetCoverPicturePath(CKWStringW& path, IKWArray* picInfos) {
  path.Empty();
  CKWComPtr<IKWData> entry;
  if (FAILED(SelectCoverPicture(picInfos, &entry)) || !entry) return;
  path = entry->GetString(ItemKey::PicRealPath);
}

// Compares a/b with w/h by cross-multiplying, in 64 bits so that the products cannot overflow an
// int. For 400 x 300 and 1 : 1, 300 <= 400, so the height is kept and the cut is 300 x 300. For
// 100 x 300 and 2 : 1, 600 > 100, so the width is kept and the cut is 100 x 50.
AspectCut FitAspectRect(int w, int h, int a, int b) {
  if (w == 0 || h == 0 || a == 0 || b == 0) return {};
  if (static_cast<int64_t>(a) * h <= static_cast<int64_t>(b) * w)
    return {static_cast<int>(static_cast<int64_t>(a) * h / b), h};
  return {w, static_cast<int>(static_cast<int64_t>(b) * w / a)};
}

bool LoadImageTexture(const CKWStringW& path, int width, int height, KWBitmap* out) {
  if (!out) return false;
  KWBitmap full;
  if (FAILED(KWPicture::Decode(path.str(), &full))) return false;
  const AspectCut cut = FitAspectRect(full.width, full.height, width, height);
  // Rounding can also empty the cut: a height of 300 at 1 : 1000 gives the width 300 / 1000 = 0.
  if (cut.width <= 0 || cut.height <= 0) {
    // No aspect to cut to: the whole picture.
    *out = std::move(full);
    return true;
  }
  const int left = full.width / 2 - cut.width / 2;
  const int top = full.height / 2 - cut.height / 2;
  KWBitmap part;
  part.width = cut.width;
  part.height = cut.height;
  part.pixels.resize(static_cast<size_t>(cut.width) * static_cast<size_t>(cut.height) * 4);
  const size_t rowBytes = static_cast<size_t>(cut.width) * 4;
  for (int y = 0; y < cut.height; ++y) {
    // Byte offset of the cut's row y in the full picture, at 4 bytes per pixel and rows without
    // padding. With 400 x 300 cut to 300 x 300, left is 50 and row 2 starts at (2 * 400 + 50) * 4
    // = 3400.
    const size_t from =
        (static_cast<size_t>(top + y) * static_cast<size_t>(full.width) + static_cast<size_t>(left)) * 4;
    std::memcpy(part.pixels.data() + static_cast<size_t>(y) * rowBytes, full.pixels.data() + from, rowBytes);
  }
  *out = std::move(part);
  return true;
}

HRESULT QueueCoverDownload(IKWData* item, DWORD size,
                           const std::function<void(const CKWStringW& picName, CKWStringW& path)>& newPath) {
  if (!item) return E_FAIL;
  CKWComPtr<IKWData> summary;
  if (FAILED(item->GetData(ItemKey::Summary, &summary)) || !summary) return E_FAIL;
  CKWComPtr<IKWArray> pictures;
  if (FAILED(summary->GetArray(ItemKey::PicInfos, &pictures)) || !pictures) return S_FALSE;
  CKWComPtr<IKWData> cover;
  if (FAILED(SelectCoverPicture(pictures, &cover)) || !cover) return S_FALSE;
  // The same size goes into the queued entry's dwSize, so url and size together lead from the
  // download back to this picture. It is set before CustomeData is checked and therefore stays set
  // when that check fails.
  cover->SetDWord(ItemKey::dwDownloadSize, size);
  CKWComPtr<IKWData> custom;
  if (FAILED(cover->GetData(ItemKey::CustomeData, &custom)) || !custom) return E_FAIL;

  CKWStringW path;
  // Without a newPath function the entry is still queued, with an empty save path.
  if (newPath) newPath(custom->GetString(ItemKey::strPicName), path);
  CKWComPtr<IKWArray> downloads;
  if (FAILED(item->GetOrCreateArray(ItemKey::ToDownFiles, &downloads)) || !downloads) return E_FAIL;
  CKWComPtr<IKWData> entry;
  if (FAILED(downloads->AddNewData(&entry)) || !entry) return E_FAIL;
  entry->SetString(ItemKey::strUrl, custom->GetString(ItemKey::strUrl));
  entry->SetString(ItemKey::strLocalPathToSave, path);
  entry->SetDWord(ItemKey::dwSize, size);
  entry->SetDWord(ItemKey::dwPicType, custom->GetDWord(ItemKey::dwSrcType, 0));
  return S_OK;
}
