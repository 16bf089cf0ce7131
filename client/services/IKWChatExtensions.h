// The client's extension points through which its chat windows, image viewer, emoticon editor,
// main menu and main panel ask a module for collect entries, and the interfaces the client calls
// on what the module answers for each point.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWGuid.h"
#include "client/com/KWUnknown.h"

// The callback behind a menu entry, button or tooltip: QueryItem gives the entry's data tree (or
// none: the entry is not shown), Invoke reports that the user chose it (phase 0; other phases are
// the client's notices).
struct IKWExtensionCallback : IUnknown {
  KW_DECLARE_IID("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E01");
  virtual HRESULT QueryItem(DWORD reserved1, DWORD reserved2, IKWData* context, IKWData** item) = 0;
  virtual HRESULT QueryItemEx(DWORD reserved1, DWORD reserved2, DWORD reserved3, IKWData* context,
                              IKWData** item) = 0;
  virtual HRESULT Invoke(DWORD reserved, DWORD phase, IKWData* chosen, IKWData* context) = 0;

 protected:
  ~IKWExtensionCallback() = default;
};

// The extension points of the client (each a GUID the client asks IKWExtension::GetExtension for).
namespace KWExtPoint {
inline constexpr GUID MsgSelectMenu = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E10");
inline constexpr GUID LinkRoute = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E11");
inline constexpr GUID FaceEditTip = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E12");
inline constexpr GUID FaceEditButton = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E13");
inline constexpr GUID ChatLink = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E14");
inline constexpr GUID FirstUseTips = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E15");
inline constexpr GUID ChatRightClickMenu = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E16");
inline constexpr GUID ChatRightClickMenu2 = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E17");
inline constexpr GUID WebKitFormMenu = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E18");
inline constexpr GUID ChatFrameImage = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E19");
inline constexpr GUID VoiceMsgMenu = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E1A");
inline constexpr GUID FurtherMenuEntry = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E1B");
inline constexpr GUID ImageViewerMenu = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E1C");
inline constexpr GUID TrovaryEvents = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1001");
inline constexpr GUID PanelCommand = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E1D");
inline constexpr GUID MainMenuToolItem = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E1E");
inline constexpr GUID WebClip = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E1F");
}  // namespace KWExtPoint

// The commands of the main panel (IKWPanelCommandExt).
namespace KWPanelCmd {
inline constexpr GUID Open = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E30");
inline constexpr GUID NewItem = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E31");
inline constexpr GUID Third = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E32");
}  // namespace KWPanelCmd

// The type GUID of a message-pack file element that is a voice clip.
inline constexpr GUID KW_GUID_MsgVoiceClip = KWGuidLiteral("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E40");
// The interface of the element that precedes a picture the chat shows only as a preview (kind 12).
struct IKWMsgReplyElement : IUnknown {
  KW_DECLARE_IID("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E41");

 protected:
  ~IKWMsgReplyElement() = default;
};

// The one-operation points: the interface id of each is the point's GUID.
struct IKWLinkRouteExt : IUnknown {
  static constexpr GUID kIID = KWExtPoint::LinkRoute;
  virtual HRESULT OnLinkRoute(CKWStringW routeName, IKWData* routeData, DWORD extra) = 0;

 protected:
  ~IKWLinkRouteExt() = default;
};
struct IKWChatLinkExt : IUnknown {
  static constexpr GUID kIID = KWExtPoint::ChatLink;
  virtual HRESULT OnCollectChatLink(IKWData* data) = 0;

 protected:
  ~IKWChatLinkExt() = default;
};
struct IKWFirstUseTipsExt : IUnknown {
  static constexpr GUID kIID = KWExtPoint::FirstUseTips;
  virtual HRESULT OnShowFirstUseTips(int x, int y) = 0;

 protected:
  ~IKWFirstUseTipsExt() = default;
};
struct IKWPanelCommandExt : IUnknown {
  static constexpr GUID kIID = KWExtPoint::PanelCommand;
  virtual HRESULT OnPanelCommand(const GUID* command) = 0;

 protected:
  ~IKWPanelCommandExt() = default;
};
struct IKWWebClipExt : IUnknown {
  static constexpr GUID kIID = KWExtPoint::WebClip;
  virtual HRESULT OnWebClipCommand(CKWStringW name, CKWStringW secondName, IKWData* data) = 0;

 protected:
  ~IKWWebClipExt() = default;
};

// A web page shown inside the client: it copies its selection to the clipboard.
struct IKWWebKitForm : IUnknown {
  KW_DECLARE_IID("3E5F7A90-1B2C-4D3E-8F40-6A7B8C9D0E42");
  virtual HRESULT CopySelection() = 0;

 protected:
  ~IKWWebKitForm() = default;
};
