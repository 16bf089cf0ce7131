/*
 * Handles high-quality voice clips by passing nearly every logic call on to CVoiceClipSteps, set
 * up for kHQVoiceClip. The one lasting piece of state used here is callback_, which the
 * constructor creates and the destructor releases. ConnectOwnHandlers must have joined it to
 * OnServerCallback before results handed to it can reach this object, and from there they go back
 * into the shared steps. Changes to how clips are stored, sent or decoded therefore belong in the
 * shared steps.
 */
#include "logic/Logic4HQAudio.h"

#include "logic/LogicSourceInfo.h"

CLogic4HQAudio::CLogic4HQAudio() { CreateSafeDelegate1x3(callback_, this); }

CLogic4HQAudio::~CLogic4HQAudio() { ReleaseSafeDelegate(callback_); }

void CLogic4HQAudio::ConnectOwnHandlers() { ConnectSafeHandler(callback_, &CLogic4HQAudio::OnServerCallback); }

void CLogic4HQAudio::DisconnectOwnHandlers() { DisconnectSafeHandler(callback_); }

// A new steps object is made for each call, so nothing kept in it lasts until the next one. It
// gets this object and the bare pointer from callback_, so use it at once and do not keep it.
CVoiceClipSteps CLogic4HQAudio::Steps() {
  return CVoiceClipSteps(kHQVoiceClip, *this, *static_cast<IKWCollectionLogic*>(this), callback_.get());
}

HRESULT CLogic4HQAudio::CollectFromClient(IKWData* pClientData, IKWCallback*) {
  return Steps().CollectFromClient(pClientData);
}

HRESULT CLogic4HQAudio::AddFromServer(IKWData* pServerRecord, DWORD) { return Steps().AddFromServer(pServerRecord); }

// Called by class name and not through Steps(), so neither the clip kind nor callback_ is passed
// along.
HRESULT CLogic4HQAudio::UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) {
  return CVoiceClipSteps::UpdateFromServer(dwLocalId, pServerRecord);
}

HRESULT CLogic4HQAudio::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  return FillChatSourceInfo(Inner(), dwItemType, pChatData, ppItem);
}

HRESULT CLogic4HQAudio::HandData(IKWData* pClientData, IKWData** ppItem) {
  return Steps().HandData(pClientData, ppItem);
}

HRESULT CLogic4HQAudio::DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) {
  return Steps().DecodeServerHead(pServerRecord, ppItem);
}

HRESULT CLogic4HQAudio::DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) {
  return Steps().DecodeServerContent(pContent, ppOut, pStoredItem);
}

HRESULT CLogic4HQAudio::ReUpload(DWORD dwLocalId) { return Steps().ReUpload(dwLocalId); }

HRESULT CLogic4HQAudio::FetchDetail(DWORD dwLocalId) { return Steps().FetchDetail(dwLocalId); }

// There is no picture to fetch for a clip, so this succeeds without doing anything.
HRESULT CLogic4HQAudio::DownloadPreviewPictures(DWORD) { return S_OK; }

// The custom data and the head are dropped here, so the steps judge a reply by its command,
// retcode and body alone.
BOOL CLogic4HQAudio::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode,
                                        IKWBuffer* body, IKWData*) {
  return Steps().OnCollectionCmdReply(cmd, context, retcode, body);
}

HRESULT CLogic4HQAudio::BuildAddBody(IKWData* pItem, IKWBuffer** ppPacket) { return Steps().BuildAddBody(pItem, ppPacket); }

BOOL CLogic4HQAudio::SendAddRequest(IKWData* pItem) { return Steps().SendAddRequest(pItem); }

void CLogic4HQAudio::OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode) {
  Steps().OnAddReply(dwLocalId, body, retcode);
}

void CLogic4HQAudio::SendWhenCapacityFree(DWORD dwLocalId) { Steps().SendWhenCapacityFree(dwLocalId); }

HRESULT CLogic4HQAudio::OnServerCallback(int nResult, int nKind, IKWData* pData) {
  return Steps().OnServerCallback(nResult, nKind, pData);
}
