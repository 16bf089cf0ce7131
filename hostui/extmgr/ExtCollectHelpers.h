// What the collect handlers of the extension manager share: the collect point, the hand-over to
// the personal or the group collection, the tips posted after it, the picture entries and the
// rich-media entries.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/pw/PWRichTypes.h"

namespace ExtCollect {

struct Point {
  int x = 0;
  int y = 0;
};
// nCollectPointX, nCollectPointY (0 when absent).
Point CollectPoint(IKWData* data, const char* xKey = "nCollectPointX", const char* yKey = "nCollectPointY");

// A new empty tree; null when it cannot be made.
CKWComPtr<IKWData> NewTree();
// A new item of the user's own chat: nChatType 1, chat and author the own number.
CKWComPtr<IKWData> NewOwnItem();
// The content of a text that is one address: {strUrl, bIsOnlyUrl 1}.
CKWComPtr<IKWData> UrlOnlyLink(const CKWStringW& url);
// The text of a string-table key of the platform module.
CKWStringW LoadText(const char16_t* key);

// The personal collection's CollectItem, or the group collection's with dwGroupId set when
// groupId is not 0. E_FAIL without the manager.
HRESULT HandOver(DWORD type, IKWData* item, DWORD groupId = 0);

// Post the tip after a collect that went: the first-use tips, or the success tip of a group.
void PostFirstUseTips(Point at);
void PostCollectSuccessTip(Point at);

// The picture entry of a file (none for an empty path).
CKWComPtr<IKWData> BuildPictureContent(const CKWStringW& path);
// From the path under `key`; E_FAIL for a null tree. The entry carries CustomeData.
HRESULT BuildPictureContentFromData(IKWData* data, const char* key, IKWData** entry);
// The entry of a picture object of a rich edit.
CKWComPtr<IKWData> PictureContentFromElement(const CKWRichMsgElement& element, bool unescape);
void AppendTextRichMedia(IKWArray* richMedias, const CKWStringW& text, bool hasFace);
// The reference to the picture last added to pics.
void AppendPictureRichMedia(IKWArray* richMedias, IKWArray* pics);

// The chat frame id of the item: the group code for a group (frame type 1).
DWORD FrameIdOf(DWORD frameId, int frameType);
// The client library's text-to-number: the leading decimal digits.
DWORD TextToNumber(const CKWStringW& text);
// Whether the entry chosen is the submenu's group collection.
bool IsGroupChoice(IKWData* chosen);
// Every "%25" as "%".
CKWStringW UnescapePercent(const CKWStringW& text);

}  // namespace ExtCollect
