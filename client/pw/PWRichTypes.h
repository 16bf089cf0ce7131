// The records a rich edit exchanges with its callers: the character format (92 bytes) and the
// second paragraph format (188 bytes) in the layouts of the Windows rich edit, the picture
// record of the client's rich edit, the record of an embedded object, and the window messages
// and notifications the rich edit answers.
#pragma once

#include <cstdint>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWGuid.h"
#include "client/com/KWUnknown.h"
#include "client/pw/PWEventIds.h"

#pragma pack(push, 4)
struct PWCharFormat {
  uint32_t cbSize = sizeof(PWCharFormat);
  uint32_t dwMask = 0;
  uint32_t dwEffects = 0;
  int32_t yHeight = 0;  // twips
  int32_t yOffset = 0;
  uint32_t crTextColor = 0;
  uint8_t bCharSet = 0;
  uint8_t bPitchAndFamily = 0;
  char16_t szFaceName[32] = {};
};
struct PWParaFormat2 {
  uint32_t cbSize = sizeof(PWParaFormat2);
  uint32_t dwMask = 0;
  uint16_t wNumbering = 0;
  uint16_t wEffects = 0;
  int32_t dxStartIndent = 0;
  int32_t dxRightIndent = 0;  // twips
  int32_t dxOffset = 0;
  uint16_t wAlignment = 0;
  int16_t cTabCount = 0;
  int32_t rgxTabs[32] = {};
  int32_t dySpaceBefore = 0;
  int32_t dySpaceAfter = 0;
  int32_t dyLineSpacing = 0;
  int16_t sStyle = 0;
  uint8_t bLineSpacingRule = 0;
  uint8_t bOutlineLevel = 0;
  uint16_t wShadingWeight = 0;
  uint16_t wShadingStyle = 0;
  uint16_t wNumberingStart = 0;
  uint16_t wNumberingStyle = 0;
  uint16_t wNumberingTab = 0;
  uint16_t wBorderSpace = 0;
  uint16_t wBorderWidth = 0;
  uint16_t wBorders = 0;
};
#pragma pack(pop)
static_assert(sizeof(PWCharFormat) == 92, "the rich edit's character format is 92 bytes");
static_assert(sizeof(PWParaFormat2) == 188, "the rich edit's paragraph format is 188 bytes");

// Character format mask and effect bits.
inline constexpr uint32_t kPWCfmBold = 0x00000001u;
inline constexpr uint32_t kPWCfmItalic = 0x00000002u;
inline constexpr uint32_t kPWCfmUnderline = 0x00000004u;
inline constexpr uint32_t kPWCfmSize = 0x80000000u;
inline constexpr uint32_t kPWCfmColor = 0x40000000u;
inline constexpr uint32_t kPWCfmFace = 0x20000000u;
inline constexpr uint32_t kPWCfmCharSet = 0x08000000u;
// Paragraph format mask bits.
inline constexpr uint32_t kPWPfmRightIndent = 0x00000002u;
inline constexpr uint32_t kPWPfmLineSpacing = 0x00000100u;

// Window messages of a rich edit (IPWRichEdit::SendMessage).
inline constexpr DWORD kPWMsgCut = 0x300;
inline constexpr DWORD kPWMsgCopy = 0x301;
inline constexpr DWORD kPWMsgPaste = 0x302;
inline constexpr DWORD kPWMsgCanPaste = 0x432;
inline constexpr DWORD kPWMsgGetCharFormat = 0x43A;
inline constexpr DWORD kPWMsgSetParaFormat = 0x447;
// Mouse messages a link reports (dwMsg of kPWRichEventLinkMsg).
inline constexpr DWORD kPWMsgLButtonUp = 0x202;
inline constexpr DWORD kPWMsgRButtonUp = 0x205;
// The rich edit's notification code of a link (dwNotify of kPWRichEventNotify).
inline constexpr DWORD kPWNotifyLink = 0x070B;
inline constexpr DWORD kPWNotifySelChange = 0x0702;

// Events and messages a rich edit raises (PWEventArgs::id). Messages carry the point in `pt`;
// events carry a data tree.
enum PWRichEventId : DWORD {
  kPWRichMsgClick = kPWMsgLeftClick,  // left button released over the control
  kPWRichMsgContextMenu = 110,  // the context menu is asked for at pt
  kPWRichMsgDoubleClick = 113,  // double click
  kPWRichEventNotify = 672,     // {dwNotify}
  kPWRichEventScrollBar = 673,  // {nScrollType 1, bShow}
  kPWRichEventLinkMsg = 676,    // {dwMsg, dwCookie}
  kPWRichEventLinkOpen = 678,   // {pIDataInfo: the link's data}
};

// The picture record of the client's rich edit: the caller fills it to insert a picture and
// reads it back from a picture object. Field meanings other than mask and path are the rich
// edit's own.
struct CKWRichMsgElement {
  CKWRichMsgElement() = default;
  CKWRichMsgElement(const CKWRichMsgElement&) = default;
  CKWRichMsgElement& operator=(const CKWRichMsgElement&) = default;

  DWORD mask = 0;
  CKWStringW path;
  DWORD number = 0;
  DWORD imageType = 0;
  GUID picId = GUID_NULL;
  GUID secondId = GUID_NULL;
  CKWStringW secondString;
  CKWComPtr<IUnknown> object1;
  DWORD word = 0;
  CKWStringW thirdString;
  DWORD count1 = 1;
  DWORD count2 = 0;
  BYTE kind = 6;
  CKWComPtr<IKWData> properties;
  CKWComPtr<IUnknown> object3;
  CKWStringW fourthString;
  DWORD last = 0;
};
// Masks of the record: what an insert fills, what a read asks for.
inline constexpr DWORD kPWRichMsgInsertMask = 0xF7F;
inline constexpr DWORD kPWRichMsgReadMask = 0xFFF;
// The image type of an emoji face.
inline constexpr DWORD kPWRichImageTypeEmoji = 9;

// The record of an embedded object (the rich edit's object access); cp is the character
// position, index -1 reads the object of the selection, flag kPWRichGetObject hands the object.
struct PWRichObjectRecord {
  uint32_t cbStruct = sizeof(PWRichObjectRecord);
  int32_t cp = 0;
  CKWComPtr<IUnknown> object;
  uint32_t dwFlags = 0;
  uint32_t dwUser = 0;
};
inline constexpr DWORD kPWRichGetObject = 1;
