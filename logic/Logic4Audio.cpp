/*
 * Hands the voice clip work on to a short-lived CVoiceClipSteps value, so this object keeps little
 * beyond the delegate that brings results back. The constructor makes the delegate,
 * ConnectOwnHandlers binds OnServerCallback to it, and Steps() passes it into each steps value.
 * Results return through OnServerCallback and server replies through OnCollectionCmdReply; both
 * build a fresh steps value, so nothing kept inside one lasts from a request to its reply.
 */
#include "logic/Logic4Audio.h"

#include "logic/LogicSourceInfo.h"

CLogic4Audio::CLogic4Audio() { CreateSafeDelegate1x3(callback_, this); }

CLogic4Audio::~CLogic4Audio() { ReleaseSafeDelegate(callback_); }

void CLogic4Audio::ConnectOwnHandlers() { ConnectSafeHandler(callback_, &CLogic4Audio::OnServerCallback); }

void CLogic4Audio::DisconnectOwnHandlers() { DisconnectSafeHandler(callback_); }

// Takes this object in two roles, as the logic and as IKWCollectionLogic. callback_.get() is a
// borrowed pointer, so a steps value must not outlive this object.
CVoiceClipSteps CLogic4Audio::Steps() {
  return CVoiceClipSteps(kVoiceClip, *this, *static_cast<IKWCollectionLogic*>(this), callback_.get());
}

HRESULT CLogic4Audio::CollectFromClient(IKWData* pClientData, IKWCallback*) {
  return Steps().CollectFromClient(pClientData);
}

HRESULT CLogic4Audio::AddFromServer(IKWData* pServerRecord, DWORD) { return Steps().AddFromServer(pServerRecord); }

// Called on the class and not through Steps(): the update gets only the local id and the record,
// not this object's delegate.
HRESULT CLogic4Audio::UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) {
  return CVoiceClipSteps::UpdateFromServer(dwLocalId, pServerRecord);
}

HRESULT CLogic4Audio::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  return FillChatSourceInfo(Inner(), dwItemType, pChatData, ppItem);
}

HRESULT CLogic4Audio::HandData(IKWData* pClientData, IKWData** ppItem) {
  return Steps().HandData(pClientData, ppItem);
}

HRESULT CLogic4Audio::DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) {
  return Steps().DecodeServerHead(pServerRecord, ppItem);
}

HRESULT CLogic4Audio::DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) {
  return Steps().DecodeServerContent(pContent, ppOut, pStoredItem);
}

HRESULT CLogic4Audio::ReUpload(DWORD dwLocalId) { return Steps().ReUpload(dwLocalId); }

HRESULT CLogic4Audio::FetchDetail(DWORD dwLocalId) { return Steps().FetchDetail(dwLocalId); }

// Answers success without doing anything, so a caller that asks every kind of item for previews
// sees no failure.
HRESULT CLogic4Audio::DownloadPreviewPictures(DWORD) { return S_OK; }

BOOL CLogic4Audio::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode,
                                        IKWBuffer* body, IKWData*) {
  return Steps().OnCollectionCmdReply(cmd, context, retcode, body);
}

HRESULT CLogic4Audio::BuildAddBody(IKWData* pItem, IKWBuffer** ppPacket) { return Steps().BuildAddBody(pItem, ppPacket); }

BOOL CLogic4Audio::SendAddRequest(IKWData* pItem) { return Steps().SendAddRequest(pItem); }

void CLogic4Audio::OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode) {
  Steps().OnAddReply(dwLocalId, body, retcode);
}

void CLogic4Audio::SendWhenCapacityFree(DWORD dwLocalId) { Steps().SendWhenCapacityFree(dwLocalId); }

HRESULT CLogic4Audio::OnServerCallback(int nResult, int nKind, IKWData* pData) {
  return Steps().OnServerCallback(nResult, nKind, pData);
}
