// The class through which the client reaches the collecting: it answers the client's extension
// points with delegates whose handlers turn what the client hands over (chat selections and
// messages, pictures, voice clips, faces, other modules' links, places and texts, the link route
// and the panel commands) into item records for the collection managers.
#pragma once

#include "client/basalt/KWCore.h"
#include "client/basalt/KWModuleObject.h"
#include "client/granite/IKWMsgPack.h"
#include "client/pw/IPWChatRichEdit.h"
#include "core/async/KWEventDelegates.h"
#include "hostui/extmgr/ChatContentRecord.h"
#include "hostui/extmgr/ExtDelegates.h"

class CTrovaryExtMgr : public IKWExtension, public IKWModuleObject, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KWGuidLiteral("F89EF927-CFDF-45F8-A85A-3D38E5EC2C78");
  static constexpr const char16_t* kDescription = u"CTrovaryExtMgr Object";

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWExtension)
    KW_INTERFACE_ENTRY(IKWModuleObject)
  KW_END_INTERFACE_MAP()

  CTrovaryExtMgr();
  ~CTrovaryExtMgr() override;

  HRESULT Init() override;
  HRESULT Uninit() override;
  HRESULT GetExtension(REFIID riid, DWORD reserved1, DWORD reserved2, void** out) override;

  // ---- chat messages and web-kit forms ----
  HRESULT OnCollectChatMsgs(DWORD, DWORD phase, IKWData* chosen, IKWData* context);
  HRESULT OnCollectWebForm(DWORD, DWORD phase, IKWData* chosen, IKWData* context);
  static bool ParseRichEditSelection(IPWRichEdit* richEdit, ChatContentRecord& record, BOOL bNoHeader);
  static HRESULT ParseBubbleMsgPack(IKWMsgPack* pack, ChatContentRecord& record);
  HRESULT CollectChatContent(IKWData* context, DWORD sender, ChatContentRecord& record, BOOL bGroup,
                             BOOL bWholeMsg);
  HRESULT CollectWebFormContent(IKWData* context, ChatContentRecord& record);
  static bool SelectionHasContent(IKWData* context);
  static bool ClickedMessageHasContent(IKWData* context);
  static bool MsgPackHasContent(IKWMsgPack* pack);
  static HRESULT GetClickedMessageData(IKWData* context, IKWData** message);
  static bool IsClickedObjectPicture(IKWData* context);
  static CKWStringW GetSelectedRangeText(IPWRichEdit* richEdit);

  // ---- menus and single items ----
  HRESULT OnQueryMsgSelectMenu(DWORD, DWORD, IKWData* context, IKWData** item);
  HRESULT OnQueryCollectMenuItem(DWORD, DWORD, IKWData* context, IKWData** item);
  HRESULT OnQueryChatRightClickMenu(DWORD, DWORD, IKWData* context, IKWData** item);
  HRESULT OnQueryVoiceMsgMenu(DWORD, DWORD, IKWData* context, IKWData** item);
  HRESULT OnQueryImageViewerMenu(DWORD, DWORD, IKWData* context, IKWData** item);
  HRESULT OnQueryFaceEditTip(DWORD, DWORD, IKWData* context, IKWData** item);
  HRESULT OnQueryFaceEditButton(DWORD, DWORD, IKWData* context, IKWData** item);
  HRESULT OnQueryMainMenuItem(DWORD, DWORD, IKWData* context, IKWData** item);
  HRESULT CollectMsgSelectPicture(DWORD, DWORD phase, IKWData* chosen, IKWData* context);
  HRESULT CollectChatFrameImage(DWORD, DWORD phase, IKWData* chosen, IKWData* context);
  HRESULT CollectVoiceMsg(DWORD, DWORD phase, IKWData* chosen, IKWData* context);
  HRESULT OnFaceEditTipCommand(DWORD, DWORD phase, IKWData* chosen, IKWData* context);
  HRESULT OnFaceEditButtonCommand(DWORD, DWORD phase, IKWData* chosen, IKWData* context);
  HRESULT OnImageViewerCommand(DWORD, DWORD phase, IKWData* chosen, IKWData* context);
  HRESULT OnMainMenuItem(DWORD, DWORD phase, IKWData* chosen, IKWData* context);
  HRESULT OnFurtherMenuEntry(DWORD, DWORD phase, IKWData* chosen, IKWData* context);
  HRESULT OnShowFirstUseTips(int x, int y);
  HRESULT CollectFaceFromEditor(const char* key, IKWData* context);
  HRESULT CollectPictureFile(const char* key, IKWData* context);
  static bool GroupHasApp(DWORD groupCode, DWORD appId);

  // ---- other modules and the red point ----
  HRESULT CollectLocation(IKWData* data);
  HRESULT CollectLink(IKWData* data);
  HRESULT OnCollectPath(IKWData* data);
  HRESULT CollectText(IKWData* data);
  HRESULT CollectContentImages(IKWData* data);
  HRESULT OnCollectChatLink(IKWData* data);
  HRESULT OnGetRedPoint(DWORD* show, DWORD* id, BSTR* text);
  HRESULT OnRedPointClicked(DWORD id);
  HRESULT OnRedPointShown(DWORD id);

  // ---- link route and window opening ----
  HRESULT OnLinkRoute(CKWStringW routeName, IKWData* routeData, DWORD extra);
  HRESULT OnCollectionWndOpened();
  HRESULT OnPanelCommand(const GUID* command);
  HRESULT OnWebClipCommand(CKWStringW name, CKWStringW secondName, IKWData* data);

  // The module's link GUID, carried under guidLink by the links that open the collection window.
  static constexpr GUID kLinkGuid = KWGuidLiteral("F89EF927-CFDF-45F8-A85A-3D38E5EC2C79");
  // The id under which the client lists a group's collection application.
  static constexpr DWORD kGroupCollectionAppId = 1104639410;

 private:
  using Command = CKWDispatchSink3<CTrovaryExtMgr>;
  // Invoke's shared start: `noContext` without context, S_OK for phases other than 0.
  bool ShouldInvoke(DWORD phase, IKWData* context, HRESULT* early, HRESULT noContext) const;

  // In the order of the extension points.
  CKWComPtr<Command> msgSelectMenu_;
  CKWComPtr<CKWLinkRouteDelegate<CTrovaryExtMgr>> linkRoute_;
  CKWComPtr<Command> faceEditTip_;
  CKWComPtr<Command> faceEditButton_;
  CKWComPtr<CKWChatLinkDelegate<CTrovaryExtMgr>> chatLink_;
  CKWComPtr<CKWFirstUseTipsDelegate<CTrovaryExtMgr>> firstUseTips_;
  CKWComPtr<Command> chatRightClickMenu_;
  CKWComPtr<Command> webKitFormMenu_;
  CKWComPtr<Command> chatFrameImage_;
  CKWComPtr<Command> voiceMsgMenu_;
  CKWComPtr<Command> furtherMenuEntry_;
  CKWComPtr<Command> imageViewerMenu_;
  CKWComPtr<CKWDelegate27<CTrovaryExtMgr>> events_;
  CKWComPtr<CKWPanelCommandDelegate<CTrovaryExtMgr>> panelCommand_;
  CKWComPtr<Command> mainMenuToolItem_;
  CKWComPtr<CKWWebClipDelegate<CTrovaryExtMgr>> webClip_;
};
