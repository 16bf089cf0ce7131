// Text and picture items turned into the rich-media form of notes (RichMedias sections over
// the item's Content), and pictures handed to message packs.
#pragma once

#include "client/basalt/KWData.h"
#include "client/granite/IKWMsgPack.h"

// The item's IsHasFace and its Content string become one text section; category 1.
HRESULT TextContentToRichMedia(IKWData* item);
// The item's Content (one picture entry) becomes one picture section over PicInfos [entry].
HRESULT PicContentToRichMedia(IKWData* item);

// A picture element with the entry's GUID, file, tip, type 3 and CustomeData, and its link
// when the entry has one. E_FAIL for a null entry.
HRESULT AppendPicToMsgPack(IKWMsgPack* pack, IKWData* entry);

// The link record of a rich-edit picture.
struct RichEditLinkRecord {
  CKWStringW first;
  CKWStringW second;
  DWORD value = 0xFFFFFFFFu;
  BOOL flag = FALSE;
};
// The rich-edit property "NBRichEdit_ImageType" of a picture kind (1..3).
DWORD GetNBRichEditImageType(int picKind, const RichEditLinkRecord& link);
