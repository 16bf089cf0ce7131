/*
 * Creates the extension points of the collection, binds handlers to them and gives them to the
 * client on request. The constructor makes a sink or delegate for each point, Init connects the
 * handlers, and GetExtension answers an identifier with a counted interface. The client's calls
 * then arrive through the slots at the query and command methods, many of which pass ShouldInvoke
 * first. Init has to run before the points other than the link route do anything, because until
 * then they exist without handlers.
 */
#include "hostui/extmgr/TrovaryExtMgr.h"

// The kind of creation fixes how a point is connected later: three-slot sinks for menus and
// buttons, single-handler delegates for plain calls, and one sink of 27 slots for the events.
CTrovaryExtMgr::CTrovaryExtMgr() {
  CreateDispatchSink3(msgSelectMenu_, this);
  KWCreateDelegate(linkRoute_, this);
  CreateDispatchSink3(faceEditTip_, this);
  CreateDispatchSink3(faceEditButton_, this);
  KWCreateDelegate(chatLink_, this);
  KWCreateDelegate(firstUseTips_, this);
  CreateDispatchSink3(chatRightClickMenu_, this);
  CreateDispatchSink3(webKitFormMenu_, this);
  CreateDispatchSink3(chatFrameImage_, this);
  CreateDispatchSink3(voiceMsgMenu_, this);
  CreateDispatchSink3(furtherMenuEntry_, this);
  CreateDispatchSink3(imageViewerMenu_, this);
  CreateDelegate27(events_, this);
  KWCreateDelegate(panelCommand_, this);
  CreateDispatchSink3(mainMenuToolItem_, this);
  KWCreateDelegate(webClip_, this);
  // Connected here and not in Init, so links are routed from construction on. Uninit leaves it
  // alone, and the destructor ends it.
  ConnectHandler(linkRoute_, &CTrovaryExtMgr::OnLinkRoute);
}

CTrovaryExtMgr::~CTrovaryExtMgr() {
  // The client may hold its own reference to this delegate, so releasing ours need not destroy it.
  // Its handler leads into this object and must be cut first, while linkRoute_ still reaches the
  // delegate.
  DisconnectHandlers1(linkRoute_);
  // The references are released in the reverse order of their creation.
  ReleaseDelegate(webClip_);
  ReleaseDelegate(mainMenuToolItem_);
  ReleaseDelegate(panelCommand_);
  ReleaseDelegate(events_);
  ReleaseDelegate(imageViewerMenu_);
  ReleaseDelegate(furtherMenuEntry_);
  ReleaseDelegate(voiceMsgMenu_);
  ReleaseDelegate(chatFrameImage_);
  ReleaseDelegate(webKitFormMenu_);
  ReleaseDelegate(chatRightClickMenu_);
  ReleaseDelegate(firstUseTips_);
  ReleaseDelegate(chatLink_);
  ReleaseDelegate(faceEditButton_);
  ReleaseDelegate(faceEditTip_);
  ReleaseDelegate(linkRoute_);
  ReleaseDelegate(msgSelectMenu_);
}

// In the three-slot sinks slot 0 asks for the entry and slot 2 carries out its command; slot 1
// gets no handler. A query and its command must stay on the same sink, or a menu would show one
// entry and run another's action.
HRESULT CTrovaryExtMgr::Init() {
  ConnectHandlerSlot<0>(msgSelectMenu_, &CTrovaryExtMgr::OnQueryMsgSelectMenu);
  ConnectHandlerSlot<2>(msgSelectMenu_, &CTrovaryExtMgr::CollectMsgSelectPicture);
  ConnectHandlerSlot<0>(faceEditTip_, &CTrovaryExtMgr::OnQueryFaceEditTip);
  ConnectHandlerSlot<2>(faceEditTip_, &CTrovaryExtMgr::OnFaceEditTipCommand);
  ConnectHandlerSlot<0>(faceEditButton_, &CTrovaryExtMgr::OnQueryFaceEditButton);
  ConnectHandlerSlot<2>(faceEditButton_, &CTrovaryExtMgr::OnFaceEditButtonCommand);
  ConnectHandler(chatLink_, &CTrovaryExtMgr::OnCollectChatLink);
  ConnectHandler(firstUseTips_, &CTrovaryExtMgr::OnShowFirstUseTips);
  ConnectHandlerSlot<0>(chatRightClickMenu_, &CTrovaryExtMgr::OnQueryChatRightClickMenu);
  ConnectHandlerSlot<2>(chatRightClickMenu_, &CTrovaryExtMgr::OnCollectChatMsgs);
  ConnectHandlerSlot<0>(webKitFormMenu_, &CTrovaryExtMgr::OnQueryCollectMenuItem);
  ConnectHandlerSlot<2>(webKitFormMenu_, &CTrovaryExtMgr::OnCollectWebForm);
  ConnectHandlerSlot<0>(chatFrameImage_, &CTrovaryExtMgr::OnQueryCollectMenuItem);
  ConnectHandlerSlot<2>(chatFrameImage_, &CTrovaryExtMgr::CollectChatFrameImage);
  ConnectHandlerSlot<0>(voiceMsgMenu_, &CTrovaryExtMgr::OnQueryVoiceMsgMenu);
  ConnectHandlerSlot<2>(voiceMsgMenu_, &CTrovaryExtMgr::CollectVoiceMsg);
  ConnectHandlerSlot<0>(furtherMenuEntry_, &CTrovaryExtMgr::OnQueryCollectMenuItem);
  ConnectHandlerSlot<2>(furtherMenuEntry_, &CTrovaryExtMgr::OnFurtherMenuEntry);
  ConnectHandlerSlot<0>(imageViewerMenu_, &CTrovaryExtMgr::OnQueryImageViewerMenu);
  ConnectHandlerSlot<2>(imageViewerMenu_, &CTrovaryExtMgr::OnImageViewerCommand);
  // The number is the event's position in the 27-slot sink. Several of these handlers have the
  // same signature, so a wrong number would still compile and send, say, a location to
  // CollectText. Slots not named here get no handler.
  ConnectHandlerSlot<2>(events_, &CTrovaryExtMgr::CollectLocation);
  ConnectHandlerSlot<3>(events_, &CTrovaryExtMgr::OnCollectPath);
  ConnectHandlerSlot<4>(events_, &CTrovaryExtMgr::CollectText);
  ConnectHandlerSlot<5>(events_, &CTrovaryExtMgr::CollectContentImages);
  ConnectHandlerSlot<7>(events_, &CTrovaryExtMgr::OnCollectionWndOpened);
  ConnectHandlerSlot<10>(events_, &CTrovaryExtMgr::CollectLink);
  ConnectHandlerSlot<17>(events_, &CTrovaryExtMgr::OnGetRedPoint);
  ConnectHandlerSlot<18>(events_, &CTrovaryExtMgr::OnRedPointClicked);
  ConnectHandlerSlot<19>(events_, &CTrovaryExtMgr::OnRedPointShown);
  ConnectHandler(panelCommand_, &CTrovaryExtMgr::OnPanelCommand);
  ConnectHandlerSlot<0>(mainMenuToolItem_, &CTrovaryExtMgr::OnQueryMainMenuItem);
  ConnectHandlerSlot<2>(mainMenuToolItem_, &CTrovaryExtMgr::OnMainMenuItem);
  ConnectHandler(webClip_, &CTrovaryExtMgr::OnWebClipCommand);
  return S_OK;
}

HRESULT CTrovaryExtMgr::Uninit() {
  DisconnectHandlers3(faceEditTip_);
  DisconnectHandlers3(faceEditButton_);
  DisconnectHandlers3(webKitFormMenu_);
  DisconnectHandlers3(imageViewerMenu_);
  // The call has to match the kind of point: DisconnectHandlers1 for a single-handler delegate,
  // DisconnectHandlers3 for a three-slot sink.
  DisconnectHandlers1(panelCommand_);
  DisconnectHandlers3(msgSelectMenu_);
  DisconnectHandlers3(mainMenuToolItem_);
  DisconnectHandlers3(furtherMenuEntry_);
  DisconnectHandlers1(webClip_);
  return S_OK;
}

namespace {
// One body serves sinks and delegates alike. A point that was never created gives E_FAIL, which
// keeps it apart from the E_NOINTERFACE of an unknown identifier.
template <class D>
HRESULT Give(const CKWComPtr<D>& delegate, void** out) {
  if (!delegate) return E_FAIL;
  // The delegate's interface, counted.
  return delegate->QueryInterface(KW_IID(IUnknown), out);
}
}  // namespace

// Each success adds a reference that the caller must release. The same object is given on every
// request, so all holders share its handlers.
HRESULT CTrovaryExtMgr::GetExtension(REFIID riid, DWORD, DWORD, void** out) {
  if (!out) return E_INVALIDARG;
  if (riid == KWExtPoint::MsgSelectMenu) return Give(msgSelectMenu_, out);
  if (riid == KWExtPoint::LinkRoute) return Give(linkRoute_, out);
  if (riid == KWExtPoint::FaceEditTip) return Give(faceEditTip_, out);
  if (riid == KWExtPoint::FaceEditButton) return Give(faceEditButton_, out);
  if (riid == KWExtPoint::ChatLink) return Give(chatLink_, out);
  if (riid == KWExtPoint::FirstUseTips) return Give(firstUseTips_, out);
  // Two identifiers lead to one sink, so both menus get the same entry and the same command.
  if (riid == KWExtPoint::ChatRightClickMenu || riid == KWExtPoint::ChatRightClickMenu2)
    return Give(chatRightClickMenu_, out);
  if (riid == KWExtPoint::WebKitFormMenu) return Give(webKitFormMenu_, out);
  if (riid == KWExtPoint::ChatFrameImage) return Give(chatFrameImage_, out);
  if (riid == KWExtPoint::VoiceMsgMenu) return Give(voiceMsgMenu_, out);
  if (riid == KWExtPoint::FurtherMenuEntry) return Give(furtherMenuEntry_, out);
  if (riid == KWExtPoint::ImageViewerMenu) return Give(imageViewerMenu_, out);
  if (riid == KWExtPoint::TrovaryEvents) return Give(events_, out);
  if (riid == KWExtPoint::PanelCommand) return Give(panelCommand_, out);
  if (riid == KWExtPoint::MainMenuToolItem) return Give(mainMenuToolItem_, out);
  if (riid == KWExtPoint::WebClip) return Give(webClip_, out);
  return E_NOINTERFACE;
}

// Gate for the command handlers; when it answers false, the caller returns *early at once. The
// context is tested before the phase, so a null context in phase 1 yields noContext and not S_OK.
// On true, *early is not written.
bool CTrovaryExtMgr::ShouldInvoke(DWORD phase, IKWData* context, HRESULT* early, HRESULT noContext) const {
  if (!context) {
    *early = noContext;
    return false;
  }
  // Work is done in phase 0 alone. Other phases are acknowledged with S_OK, so a command called in
  // several phases collects once.
  if (phase != 0) {
    *early = S_OK;
    return false;
  }
  return true;
}

HRESULT CTrovaryExtMgr::OnFurtherMenuEntry(DWORD, DWORD, IKWData*, IKWData*) { return S_OK; }
