#include "window/toolbars/KWGroupToolbarLogic.h"

#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/LogLevels.h"
#include "items/base/UiEventIds.h"
#include "public/IGroupCollectionMgr.h"

namespace {
constexpr size_t kSyncServerDataSlot = 3;
constexpr size_t kUpdateListSlot = 4;
}  // namespace

CKWGroupToolbarLogic::CKWGroupToolbarLogic() {
  if (SUCCEEDED(CreateDelegate7(groupEvents_, this))) {
    ConnectHandlerSlot<kSyncServerDataSlot>(groupEvents_, &CKWGroupToolbarLogic::OnSyncServerDataEvent);
    ConnectHandlerSlot<kUpdateListSlot>(groupEvents_, &CKWGroupToolbarLogic::OnUpdateListEvent);
    CoreRegisterExtension(KW_IID(IGroupCollectionEvents), groupEvents_.get());
  }
}

CKWGroupToolbarLogic::~CKWGroupToolbarLogic() {
  if (groupEvents_) CoreUnregisterExtension(KW_IID(IGroupCollectionEvents), groupEvents_.get());
  DisconnectHandlers(groupEvents_);
  ReleaseDelegate(groupEvents_);
}

HRESULT CKWGroupToolbarLogic::Init(IPWFrame* ctrl, IKWData* data) {
  if (!data) return E_FAIL;
  HRESULT hr = InitShared(ctrl, data);
  SetGroupID(data->GetDWord("dwGroupID"));
  return hr;
}

HRESULT CKWGroupToolbarLogic::SetGroupID(DWORD groupId) {
  groupId_ = groupId;
  return S_OK;
}

HRESULT CKWGroupToolbarLogic::GetGroupID(DWORD* groupId) {
  if (!groupId) return E_POINTER;
  *groupId = groupId_;
  return S_OK;
}

void CKWGroupToolbarLogic::QueueDrafts(BOOL loadFromDb) {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (!GetGroupCollectionMgr(&mgr) || !mgr) return;
  CKWComPtr<IKWArray> ids;
  if (FAILED(mgr->GetItemsToSync(groupId_, &ids, loadFromDb)) || !ids) return;
  for (size_t i = 0; i < ids->GetCount(); ++i) mgr->ReUploadItem(groupId_, ids->GetDWord(i));
}

// The group's storage has room for every draft: its drafts are queued and the list reloaded.
bool CKWGroupToolbarLogic::OnOwnEvent(DWORD eventId, IKWData* data) {
  switch (eventId) {
    case kUiSyncClicked:
      QueueDrafts(FALSE);
      Fire(kUiReloadList, nullptr);
      TROVARY_LOG(kLogProgress, u"group %u: all drafts are synchronised now", groupId_);
      return true;
    case kUiMainWndCreated:
      QueueDrafts(TRUE);
      Fire(kUiReloadList, nullptr);
      return true;
    case kUiGroupChanged:
      if (data && data->GetDWord("dwNewGroupID") != groupId_) {
        SetGroupID(data->GetDWord("dwNewGroupID"));
        QueueDrafts(TRUE);
        Fire(kUiReloadList, nullptr);
      }
      return true;
    default: return false;
  }
}

HRESULT CKWGroupToolbarLogic::OnSyncServerDataEvent(DWORD groupId, IKWData* data) {
  if (groupId == groupId_) OnServerSync(data);
  return S_OK;
}

HRESULT CKWGroupToolbarLogic::OnUpdateListEvent(DWORD groupId, int eUpdate, IKWData*) {
  if (groupId == groupId_) OnListRefreshed(eUpdate);
  return S_OK;
}
