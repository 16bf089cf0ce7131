// The manager's life: its members, the logic map built from the type providers, the handlers bound
// in Init, and the preview queue drained on timer 1.
#include "logic/TrovaryMgr.h"

#include <new>

#include "client/basalt/KWCore.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreServices.h"
#include "logic/LogicProviders.h"
#include "public/ITrovaryLogicProvider.h"

// The queue's handler captures this before m_store is set in the body, so it must not run during
// construction; the queue is started only in Init.
CTrovaryMgr::CTrovaryMgr()
    : m_previewQueue([this](const CKWStringW& cid) {
        DWORD lid = 0;
        if (m_store && SUCCEEDED(m_store->GetLidByCid(cid, &lid)) && lid != 0) DownloadPreviewPictures(lid);
      }) {
  m_store = GetCollectDataCenter();
  CKWComPtr<IKWCollectMainWndLogic> wndLogic;
  if (CoreCreateObject(KW_IID(IKWCollectMainWndLogic), &wndLogic)) m_wndLogic = wndLogic;
  CreateDelegate27(m_eventSink, this);
  m_httpServer.reset(new (std::nothrow) CTrovaryHttpServer);
}

// The queue is stopped and the event sink released while the other members still exist, since both
// call back into this object. Stopping here also covers a manager released without Uninit.
CTrovaryMgr::~CTrovaryMgr() {
  m_httpServer.reset();
  m_wndLogic.Release();
  m_previewQueue.Stop();
  ReleaseDelegate(m_eventSink);
  m_logics.clear();
}

HRESULT CTrovaryMgr::Init() {
  // The map survives Uninit, so a second Init reconnects the handlers without asking the providers
  // again.
  if (!m_mapBuilt) {
    BuildLogicMap();
    m_mapBuilt = true;
  }
  ConnectHandlerSlot<21>(m_eventSink, &CTrovaryMgr::OnFoldersInfoFailTip);
  ConnectHandlerSlot<22>(m_eventSink, &CTrovaryMgr::OnAddFolderFailTip);
  ConnectHandlerSlot<23>(m_eventSink, &CTrovaryMgr::OnModifyFolderFailTip);
  ConnectHandlerSlot<24>(m_eventSink, &CTrovaryMgr::OnDelFolderFailTip);
  ConnectHandlerSlot<14>(m_eventSink, &CTrovaryMgr::OnDelItemsFailTip);
  m_previewQueue.Start();
  // Registered after the slots are connected, so no event finds the sink half wired. The flag
  // keeps a repeated Init from registering it twice.
  if (m_eventSink && !m_eventSinkRegistered)
    m_eventSinkRegistered = CoreRegisterExtension(KW_IID(ITrovaryEvents), GUID_NULL, 0,
                                                  static_cast<ITrovaryEvents*>(m_eventSink.get()));
  return S_OK;
}

HRESULT CTrovaryMgr::Uninit() {
  // The reverse of Init: events are cut off first, then the handlers are disconnected.
  if (m_eventSinkRegistered) {
    CoreUnregisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(m_eventSink.get()));
    m_eventSinkRegistered = false;
  }
  DisconnectHandlers27(m_eventSink);
  m_previewQueue.Stop();
  return S_OK;
}

void CTrovaryMgr::BuildLogicMap() {
  BuildLogicMapFromProviders<ITrovaryLogicProvider, IKWCollectionLogic>(m_logics, false);
}

IKWCollectionLogic* CTrovaryMgr::LogicOfType(DWORD dwType) const {
  auto it = m_logics.find(dwType);
  // Null means either no entry or an entry whose provider gave a null logic.
  return it == m_logics.end() ? nullptr : it->second.get();
}

IKWCollectionLogic* CTrovaryMgr::LogicOfItem(DWORD dwLocalId) const {
  DWORD type = 0;
  // If the lookup fails, type stays 0 and is looked up like any other code.
  if (m_store) m_store->GetItemType(dwLocalId, &type);
  return LogicOfType(type);
}

IKWCollectionLogic* CTrovaryMgr::FirstLogic() const {
  // The type-independent operations are the same in every logic: any present one serves.
  for (const auto& [type, logic] : m_logics)
    if (logic) return logic.get();
  return nullptr;
}

HRESULT CTrovaryMgr::QueuePreviewDownloads(IKWArray* pCids) {
  m_previewQueue.Queue(pCids);
  return S_OK;
}

HRESULT CTrovaryMgr::StartHttpServer(DWORD* pdwPort) {
  // The port is written only after a successful start; on E_FAIL the caller's value is unchanged.
  if (!m_httpServer || !m_httpServer->Start()) return E_FAIL;
  if (pdwPort) *pdwPort = m_httpServer->GetPort();
  return S_OK;
}
