// The cover of an item with pictures: the entry whose shorter side is longest, and its centre
// cut to the aspect a list row shows.
#pragma once

#include <functional>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/pixora/KWPicture.h"

// The first entry with the largest min(width, height), the first entry when none has a size.
// Sizes missing from CustomeData are read from the file and stored there. E_FAIL for a null
// or empty array.
HRESULT SelectCoverPicture(IKWArray* picInfos, IKWData** out);
// The chosen entry's PicRealPath; empty when there is none.
void GetCoverPicturePath(CKWStringW& path, IKWArray* picInfos);

// Queues the download of the cover of the item's Summary at `size`: the cover's dwDownloadSize
// is set, and an entry {strUrl, strLocalPathToSave, dwSize, dwPicType} is appended to the item's
// ToDownFiles (made when missing), the path made by `newPath` from the cover's strPicName. S_OK
// when queued; S_FALSE without pictures or cover; E_FAIL without an item, a Summary or the cover's
// CustomeData, nothing queued then.
HRESULT QueueCoverDownload(IKWData* item, DWORD size,
                           const std::function<void(const CKWStringW& picName, CKWStringW& path)>& newPath);

struct AspectCut {
  int width = 0;
  int height = 0;
};
// The largest a : b rectangle inside w x h (integer division); all zero when any value is 0.
AspectCut FitAspectRect(int w, int h, int a, int b);
// The centre of the picture cut to the aspect width : height (the whole picture when the cut is
// empty), or false when the file is no picture. The client has no
// texture object of its own, so the cut is handed out as a bitmap.
bool LoadImageTexture(const CKWStringW& path, int width, int height, KWBitmap* out);
