// What the manager does beyond dispatch: the failure tips of the folder and delete operations,
// the local save of a note's draft, the detail address of a social-space item and the start of a
// server sync.
#include "client/basalt/CFmtString.h"
#include "client/basalt/KWStringTable.h"
#include "client/granite/KWContact.h"
#include "client/services/KWValueAddedSign.h"
#include "client/shell/KWScreen.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTimes.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWNamedEvents.h"
#include "core/base/KWResources.h"
#include "core/ui/Tips.h"
#include "logic/TrovaryMgr.h"

namespace {

// The server's answer to an added folder beyond the user's limit.
inline constexpr int kFolderLimitReached = 215024;
// The category of notes whose HTML page the store keeps as a file.
inline constexpr DWORD kCategoryHtmlNote = 3;

}  // namespace

// ---- Failure tips ----

void CTrovaryMgr::ShowFailTip(const char16_t* textKey, bool centreFallback, bool folderLimit) {
  // With centreFallback the point is read even after a failed call, so this path relies on a new
  // KWPoint starting at 0, 0.
  KWPoint point;
  const HRESULT hr = GetTipPosition(&point);
  if (centreFallback) {
    // One zero coordinate is enough to count as no position. On a primary screen of 1920 by 1080
    // the tip then goes to 960, 540.
    if (point.x == 0 || point.y == 0) {
      int width = 0;
      int height = 0;
      Util::Shell::GetPrimaryScreenSize(&width, &height);
      point.x = width / 2;
      point.y = height / 2;
    }
  } else if (FAILED(hr)) {
    // Without the fallback a tip that has no window to appear over is dropped.
    return;
  }

  CKWStringW text = KWLoadString(textKey, GetPlatformModuleName());
  // The text holds a NUM placeholder: with a limit of 20 the user reads 20 in its place. Without a
  // store the number shown is 0.
  if (folderLimit) {
    DWORD limit = 0;
    GetFolderLimit(&limit);
    CFmtString fmt;
    fmt.PropertyDWord(u"NUM", limit);
    text = fmt.DoFormat(text);
  }
  const CKWStringW icon = GetResPathPrefix() + u"Misc\\Trovary\\fail_icon.png";
  Tips::ShowResultTip(point.x, point.y, icon, text);
}

HRESULT CTrovaryMgr::OnAddFolderFailTip(int nResult, IKWData*) {
  if (nResult == 0) return S_OK;
  // Both failures fall back to the screen's centre; only the limit text needs the number filled
  // in, hence the third argument.
  if (nResult == kFolderLimitReached)
    ShowFailTip(u"Trovary_AddFolder_LimitFail", true, true);
  else
    ShowFailTip(u"Trovary_AddFolder_OtherFail", true);
  return S_OK;
}

HRESULT CTrovaryMgr::OnModifyFolderFailTip(int nResult, IKWData*) {
  if (nResult != 0) ShowFailTip(u"Trovary_ModifyFolder_Fail", true);
  return S_OK;
}

HRESULT CTrovaryMgr::OnDelFolderFailTip(int nResult, IKWData*) {
  // The delete results read the other way round from those of adding and modifying folders: 0 is
  // the failure and brings the tip, any other value stays silent.
  if (nResult == 0) ShowFailTip(u"Trovary_DelFolder_Fail", true);
  return S_OK;
}

HRESULT CTrovaryMgr::OnDelItemsFailTip(int nResult, IKWData*) {
  if (nResult == 0) ShowFailTip(u"Trovary_Del_Fail", false);
  return S_OK;
}

HRESULT CTrovaryMgr::OnFoldersInfoFailTip(int nResult, IKWArray*) {
  if (nResult != 0) ShowFailTip(u"Trovary_GetFoldersInfo_Fail", false);
  return S_OK;
}

// ---- Drafts ----

HRESULT CTrovaryMgr::SaveDraft(DWORD dwLocalId, IKWData* pDraftData, IKWCallback* pCallback) {
  CKWComPtr<IKWData> item;
  // For an item that no longer exists the draft is dropped with S_OK, and pCallback is not
  // invoked.
  if (FAILED(GetItem(dwLocalId, &item)) || !item) return S_OK;
  // A new draft starts its count of automatic uploads afresh, whatever earlier attempts had used
  // up.
  SetReUploadCount(dwLocalId, 0);

  CKWComPtr<IKWData> status;
  if (FAILED(item->GetData(ItemKey::Status, &status)) || !status) {
    item->GetOrCreateData(ItemKey::Status, &status);
    if (status) status->SetDWord(ItemKey::dwStatus, ItemStatus_DraftSaved);
  } else if (status->GetDWord(ItemKey::dwStatus) != ItemStatus_DraftSaved) {
    // The row is refreshed only when an existing status changes, so repeated saves of an open
    // draft do not redraw it each time.
    status->SetDWord(ItemKey::dwStatus, ItemStatus_DraftSaved);
    RefreshItemRow(dwLocalId);
  }

  CKWComPtr<IKWData> drafts;
  // An open draft's tree is used again, so what it holds beyond the fields copied below survives
  // this save.
  if (FAILED(item->GetData(ItemKey::Drafts, &drafts)) || !drafts) Util::Data::CreateKWData(&drafts);
  if (!drafts) return S_OK;

  // The record as it is now, before this draft's title reaches it: what an upload falls back on.
  CKWComPtr<IKWData> snapshot;
  if (SUCCEEDED(Util::Data::CreateKWData(&snapshot)) && snapshot && SUCCEEDED(snapshot->CopyFrom(item))) {
    // Without this the snapshot would carry the previous draft, which carries its own snapshot,
    // and the record would grow with each save.
    snapshot->Remove(ItemKey::Drafts);
    // IsRelatedFile reads the item's files from under this key while the draft is open.
    drafts->SetData(ItemKey::originalUIAndTransData, snapshot);
  }

  SetLocalTime(dwLocalId, static_cast<UINT64>(GetRegulatedNowMs()));

  if (pDraftData) {
    // The title is the one draft field that also goes to the item itself; the text, HTML and image
    // lists stay within Drafts until later.
    Util::Data::CopyKWDataField(pDraftData, item, ItemKey::strTitle);
    for (const char* key : {ItemKey::strTitle, ItemKey::strText, ItemKey::strHtml, ItemKey::bIsZip,
                            ItemKey::allImgList, ItemKey::newImgList, ItemKey::dwCommitFrm, ItemKey::bNeedHandHTML})
      Util::Data::CopyKWDataField(pDraftData, drafts, key);
  }
  item->SetData(ItemKey::Drafts, drafts);

  // The refresh is given only the local id, so the draft has to be in the item before this call.
  if (item->GetDWord(ItemKey::dwCategory) == kCategoryHtmlNote) RefreshItemHtmlFile(dwLocalId, 0);

  if (pCallback) {
    CKWComPtr<IKWData> answer;
    if (SUCCEEDED(Util::Data::CreateKWData(&answer)) && answer) {
      answer->SetDWord(ItemKey::dwId, dwLocalId);
      answer->SetData(ItemKey::Drafts, drafts);
      const CKWStringW cid = item->GetString(ItemKey::uuidId);
      // An item without a uuidId gets an answer that lacks the key, not one with an empty string.
      if (!cid.IsEmpty()) answer->SetString(ItemKey::uuidId, cid);
      pCallback->Invoke(kCallbackStored, answer);
    }
  }
  return S_OK;
}

// ---- The social-space detail address ----

HRESULT CTrovaryMgr::GetPlazaDetailUrl(DWORD dwLocalId, CKWStringW* pstrUrl) {
  if (!pstrUrl) return E_POINTER;
  if (!m_store) return E_FAIL;
  CKWComPtr<IKWData> item;
  CKWStringW cid;
  // The item's data is not used further; reading it makes an unknown local id fail before its cid
  // is asked for.
  if (FAILED(m_store->GetItemData(dwLocalId, &item)) || !item) return E_FAIL;
  m_store->GetCidByLid(dwLocalId, cid);
  if (cid.IsEmpty()) return E_FAIL;

  // The address carries the user's signature: it is handed out, never logged.
  CFmtString fmt;
  fmt.PropertyString(u"CID", cid);
  fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin());
  fmt.PropertyString(u"KEY", Util::Misc::Get32ByteValueAddedSign());
  *pstrUrl = fmt.DoFormat(KWLoadString(u"URL_Trovary_PlazaDetail", GetPlatformModuleName()));
  return S_OK;
}

// ---- Server sync ----

HRESULT CTrovaryMgr::SyncServerData(DWORD bAsc, DWORD dwPageSize, UINT64 u64Query, CKWStringW strTag) {
  // Results of both requests come back through their own events.
  FetchFolders();
  if (!strTag.IsEmpty()) CKWDataReport::GetInstance()->ReportSyncFromServer();
  // u64Query packs the folder id and the filter bit into one number, which the two helpers take
  // apart.
  if (IKWCollectionLogic* logic = FirstLogic())
    logic->PullList(bAsc, dwPageSize, SyncQueryFolderId(u64Query), SyncQueryBit(u64Query), strTag);

  CKWComPtr<IKWData> param;
  if (SUCCEEDED(Util::Data::CreateKWData(&param)) && param) {
    param->SetDWord("bAsc", bAsc);
    // Listeners are told that a sync was asked for, even when there is no first logic to pull the
    // list; the event carries only bAsc.
    FireTrovaryEvent(u"OnSyncServerDataEvent(pParam)",
                     [&](ITrovaryEvents* listener) { listener->OnSyncServerDataEvent(param); });
  }
  return S_OK;
}
