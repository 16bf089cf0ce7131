// The group manager's life: its members, the logic map built from the group logic providers,
// the handlers bound in Init, the client's messages, its own group events and the delayed
// notices.
#include "group/mgr/GroupCollectionMgr.h"

#include <new>

#include "client/basalt/KWStringTable.h"
#include "client/basalt/KWTimer.h"
#include "client/granite/KWContact.h"
#include "client/relay/Relay.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/reports/DataReport.h"
#include "core/ui/Tips.h"
#include "group/store/GroupDataCenter.h"
#include "logic/LogicProviders.h"

CGroupCollectionMgr::CGroupCollectionMgr()
    : m_previewQueue([this](const CKWStringW& cid) {
        DWORD lid = 0;
        if (m_store && SUCCEEDED(m_store->GetLidByCid(cid, &lid)) && lid != 0) DownloadPreviewPictures(lid);
      }) {
  KWCreateDelegate(m_eventSink, this);
  m_store = GetGroupDataCenter();
  KWCreateDelegate(m_messageSink, this);
  KWCreateDelegate(m_observerSink, this);
  CreateTimerDelegate(m_notifySink, this);
}

CGroupCollectionMgr::~CGroupCollectionMgr() {
  m_pendingOpens.clear();
  m_previewQueue.Stop();
  // The notices not made yet go with their objects; their timers with the sink.
  for (const auto& [timerId, notify] : m_delayedNotifies)
    if (m_notifySink) KWTimer::EraseTimerCallback(m_notifySink.get(), timerId);
  m_delayedNotifies.clear();
  ReleaseDelegate(m_notifySink);
  ReleaseDelegate(m_observerSink);
  ReleaseDelegate(m_messageSink);
  m_wndLogic.Release();
  m_logics.clear();
  ReleaseDelegate(m_eventSink);
}

HRESULT CGroupCollectionMgr::Init() {
  ConnectHandler(m_messageSink, &CGroupCollectionMgr::OnHostMessage);
  if (!m_mapBuilt) {
    BuildTypeLogicMap();
    m_mapBuilt = true;
  }
  if (!m_wndLogic) {
    CKWComPtr<IKWGroupMainWndLogic> wndLogic;
    if (CoreCreateObject(KW_IID(IKWGroupMainWndLogic), &wndLogic)) m_wndLogic = wndLogic;
  }
  m_previewQueue.Start();
  ConnectHandler(m_notifySink, &CGroupCollectionMgr::OnDelayedNotifyTimer);
  ConnectHandlerSlot<0>(m_eventSink, &CGroupCollectionMgr::OnCloseGroupCollectWnd);
  ConnectHandlerSlot<6>(m_eventSink, &CGroupCollectionMgr::OnDelCollectionResult);
  if (m_eventSink && !m_eventSinkRegistered)
    m_eventSinkRegistered = CoreRegisterExtension(KW_IID(IGroupCollectionEvents), GUID_NULL, 0,
                                                  static_cast<IGroupCollectionEvents*>(m_eventSink.get()));
  ConnectHandlerSlot<3>(m_observerSink, &CGroupCollectionMgr::OnMessageNotHandled);
  if (m_observerSink && !m_observerRegistered)
    m_observerRegistered =
        CoreRegisterExtension(KW_IID(IKWMessageObserver), static_cast<IKWMessageObserver*>(m_observerSink.get()));
  return S_OK;
}

HRESULT CGroupCollectionMgr::Uninit() {
  DisconnectHandlers1(m_messageSink);
  m_previewQueue.Stop();
  DisconnectHandlers1(m_notifySink);
  DisconnectHandlers7(m_eventSink);
  if (m_eventSinkRegistered) {
    CoreUnregisterExtension(KW_IID(IGroupCollectionEvents), static_cast<IGroupCollectionEvents*>(m_eventSink.get()));
    m_eventSinkRegistered = false;
  }
  DisconnectHandlers5(m_observerSink);
  if (m_observerRegistered) {
    CoreUnregisterExtension(KW_IID(IKWMessageObserver), static_cast<IKWMessageObserver*>(m_observerSink.get()));
    m_observerRegistered = false;
  }
  return S_OK;
}

HRESULT CGroupCollectionMgr::GetExtension(REFIID riid, DWORD, DWORD, void** out) {
  if (riid != KW_IID(IKWMessageHandler) || !out) return E_NOTIMPL;
  if (!m_messageSink) return E_FAIL;
  *out = static_cast<IKWMessageHandler*>(m_messageSink.get());
  m_messageSink->AddRef();
  return S_OK;
}

void CGroupCollectionMgr::BuildTypeLogicMap() {
  // The providers hand out counted logic: the map owns what it keeps.
  BuildLogicMapFromProviders<IGroupLogicProvider, IKWGroupCollectionLogic>(m_logics, true);
}

IKWGroupCollectionLogic* CGroupCollectionMgr::LogicOfType(DWORD dwType) const {
  auto it = m_logics.find(dwType);
  return it == m_logics.end() ? nullptr : it->second.get();
}

IKWGroupCollectionLogic* CGroupCollectionMgr::FirstLogic() const {
  // The type-independent operations are the default logic's in every class: the smallest serves.
  for (const auto& [type, logic] : m_logics)
    if (logic) return logic.get();
  return nullptr;
}

DWORD CGroupCollectionMgr::ItemType(DWORD dwLocalID) const {
  DWORD type = 0;
  if (!m_store || FAILED(m_store->GetItemType(dwLocalID, &type))) type = 0;
  return type;
}

IKWGroupMainWndLogic* CGroupCollectionMgr::WindowOfGroup(DWORD dwGroupID) const {
  DWORD shown = 0;
  if (!m_wndLogic || FAILED(m_wndLogic->GetGroupId(&shown)) || shown != dwGroupID) return nullptr;
  return m_wndLogic.get();
}

// ---- The client's messages ----

HRESULT CGroupCollectionMgr::OnHostMessage(DWORD dwUin, DWORD dwMsgId, DWORD, BOOL* pbHandled) {
  if (dwMsgId != kMsgOpenGroupCollection) return S_OK;
  OpenGroupCollection(Util::Group::GetGroupCodeByUin(dwUin));
  if (pbHandled) *pbHandled = TRUE;
  CKWDataReport::GetGroupInstance()->ReportGroupCollectionOpen();
  return S_OK;
}

HRESULT CGroupCollectionMgr::OnMessageNotHandled(DWORD dwValue1, DWORD dwValue2, DWORD dwMsgId, BOOL bFlag,
                                                 HRESULT hrResult) {
  if (dwMsgId != kMsgOpenGroupCollection || bFlag || hrResult >= 0) return S_OK;
  // The message names the group by its uin; the window asks by its code, so the value is kept as
  // the code. A value that is no group's uin is not kept.
  const UINT64 uin = static_cast<UINT64>(dwValue1) | (static_cast<UINT64>(dwValue2) << 32);
  const DWORD code = dwValue2 == 0 ? Util::Group::GetGroupCodeByUin(dwValue1) : 0;
  if (code == 0) {
    TROVARY_LOG(kLogProgress, u"CGroupCollectionMgr::OnMessageNotHandled!unknown group[uin=%llu]",
                static_cast<unsigned long long>(uin));
    return S_OK;
  }
  m_pendingOpens.insert(code);
  return S_OK;
}

// ---- Own events ----

HRESULT CGroupCollectionMgr::OnCloseGroupCollectWnd() {
  m_pendingOpens.clear();
  return S_OK;
}

HRESULT CGroupCollectionMgr::OnDelCollectionResult(DWORD, int nResult, IKWData*) {
  // Only a failed delete shows a tip, at the place the window gives.
  if (nResult != 0) return S_OK;
  int x = 0;
  int y = 0;
  if (!m_wndLogic || FAILED(m_wndLogic->GetTipPosition(&x, &y))) return S_OK;
  const CKWStringW icon = GetResPathPrefix() + u"Misc\\Trovary\\fail_icon.png";
  const CKWStringW text = KWLoadString(u"Trovary_Del_Fail", GetPlatformModuleName());
  Tips::ShowResultTip(x, y, icon.c_str(), text.c_str());
  return S_OK;
}

// ---- Delayed notices ----

HRESULT CGroupCollectionMgr::PostDelayedNotify(DWORD, IKWLogicCallback* pTarget, IKWData* pData) {
  if (!pTarget) return S_OK;
  // Without the client's loops there is no later: the target hears at once.
  if (!Util::Misc::GetMainThreadLoop() || !m_notifySink) {
    pTarget->Invoke(0, 6, pData);
    return S_OK;
  }
  const DWORD timerId = m_nextNotifyTimer++;
  m_delayedNotifies[timerId] = DelayedNotify{CKWComPtr<IKWLogicCallback>(pTarget), CKWComPtr<IKWData>(pData)};
  KWTimer::SetTimeout(kDelayedNotifyMs, m_notifySink.get(), timerId);
  return S_OK;
}

HRESULT CGroupCollectionMgr::OnDelayedNotifyTimer(DWORD dwTimerId) {
  auto it = m_delayedNotifies.find(dwTimerId);
  if (it == m_delayedNotifies.end()) return S_OK;
  DelayedNotify notify = std::move(it->second);
  m_delayedNotifies.erase(it);
  if (notify.target) notify.target->Invoke(0, 6, notify.data);
  return S_OK;
}
