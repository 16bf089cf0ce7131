/*
 * Tells for a content type what CreateItemRow needs to build its row: the interface id to create,
 * the height and the anchor string. The entries are function-local statics, built on the first
 * call and shared by later ones.
 */
#include "items/factories/KWItemRowKinds.h"

#include "core/codes/ItemTypes.h"
#include "items/rowkit/IKWTypedItems.h"
#include "items/rows/IKWRowItems.h"

// The returned reference points to a static, so callers may keep it. Each interface id must also
// be one the framework can create objects by, because CreateItemRow passes it as the class id.
const KWItemRowKind& GetItemRowKind(DWORD contentType) {
  static const KWItemRowKind kText{KW_IID(IKWCollectionTextItem), 80, u"TOPLEFT,RIGHT"};
  static const KWItemRowKind kLink{KW_IID(IKWLinkItem), 105, u"TOPLEFT, RIGHT"};
  static const KWItemRowKind kPicture{KW_IID(IKWPictureItem), 110, u"TOPLEFT, RIGHT"};
  static const KWItemRowKind kFile{KW_IID(IKWFileItem), 110, u"TOPLEFT, RIGHT"};
  static const KWItemRowKind kRichText{KW_IID(IKWRichTextItem), 100, u"TOPLEFT,RIGHT"};
  static const KWItemRowKind kAudio{KW_IID(IKWAudioItem), 70, u"TOPLEFT,RIGHT"};
  static const KWItemRowKind kHQAudio{KW_IID(IKWHQAudioItem), 110, u"TOPLEFT,RIGHT"};
  static const KWItemRowKind kLocation{KW_IID(IKWLocationItem), 110, u"TOPLEFT,RIGHT"};
  static const KWItemRowKind kUnknown{KW_IID(IKWCollectionUnknownItem), 110, u"TOPLEFT,RIGHT"};
  switch (contentType) {
    case ItemType_Text: return kText;
    case ItemType_Link: return kLink;
    case ItemType_Pic: return kPicture;
    case ItemType_File: return kFile;
    case ItemType_RichText: return kRichText;
    case ItemType_Audio: return kAudio;
    case ItemType_HQAudio: return kHQAudio;
    case ItemType_Location: return kLocation;
    // Never fails: a type not listed above gets the unknown row, 110 high.
    default: return kUnknown;
  }
}
