// New items from a chat, the end of an unaccepted upload, and small services on stored items.
#include "core/stored/ItemHelpers.h"

#include "client/basalt/KWFileSystem.h"
#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/Sentinels.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTimes.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/records/ShowNames.h"
#include "public/ITrovaryMgr.h"

namespace {

constexpr DWORD kAudioFileMode = FS::kFileCreate | FS::kFileReadWrite;

void NotifyStatusChanged(DWORD dwId) {
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->RefreshItem(dwId, 1);
}

// The store is written before the notice goes out, so that a refresh that reads the item back
// finds the new status.
void SetUploadEndStatus(DWORD dwId, DWORD status) {
  // An empty server id and a zero time leave those parts of the item as they are.
  GetCollectDataCenter()->UpdateItemState(dwId, CKWStringW(), 0, status);
  NotifyStatusChanged(dwId);
}

// True only with a non-null section, so callers use it without a check of their own.
bool OpenTrovarySection(IKWData** section) {
  CKWComPtr<IKWConfigService> config;
  if (!GetConfigService(&config) || !config) return false;
  return SUCCEEDED(config->OpenSection(kTrovaryConfigSection, section)) && *section;
}

}  // namespace

void FireUploadFinish(DWORD dwId) {
  FireTrovaryEvent(u"UploadFinish(dwLocalId)", [dwId](ITrovaryEvents* l) { l->UploadFinish(dwId); });
}

// Fills a fresh tree and hands it over by Detach as the last step, so every failure after the
// first check leaves the caller's pointer null.
HRESULT NewItemDataFromChat(DWORD dwItemType, IKWData* chatContext, IKWData** outItem) {
  if (!outItem) return E_POINTER;
  *outItem = nullptr;
  if (!chatContext) return E_FAIL;
  const UINT64 now = static_cast<UINT64>(GetRegulatedNowMs());
  const DWORD authorUin = chatContext->GetDWord(ItemKey::dwAuthorUin, 0);
  const DWORD chatFrameId = chatContext->GetDWord(ItemKey::dwChatFrameId, 0);
  const int chatType = chatContext->GetInt(ItemKey::nChatType, kNoChatType);
  const DWORD category = chatContext->GetDWord(ItemKey::dwCategory, ItemRecord::kCategoryChat);
  const DWORD appId = chatContext->GetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId);
  const DWORD folderId = chatContext->GetDWord(ItemKey::dwFolderId, 0);

  CKWComPtr<IKWData> item;
  if (FAILED(Util::Data::CreateKWData(&item)) || !item) return E_OUTOFMEMORY;
  CKWStringW authorName;
  // The shown name is looked up from chat type, frame and author together, so those three are read
  // from the context first.
  GetAuthorShowName(authorName, chatType, chatFrameId, authorUin);
  // UploadFinish reads an empty uuidId as an item the server does not hold yet, which decides the
  // status after a failed upload.
  item->SetString(ItemKey::uuidId, u"");
  item->SetDWord(ItemKey::dwItemType, dwItemType);
  item->SetDWord(ItemKey::dwAuthorUin, authorUin);
  item->SetString(ItemKey::strAuthorUin, authorName);
  item->SetInt(ItemKey::nChatType, chatType);
  item->SetTime64(ItemKey::u64LocalTime, now);
  item->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
  item->SetDWord(ItemKey::dwChatFrameId, chatFrameId);
  item->SetDWord(ItemKey::dwBid, ItemRecord::kBidClient);
  item->SetDWord(ItemKey::dwCategory, category);
  item->SetDWord(ItemKey::dwAppId, appId);
  item->SetDWord(ItemKey::dwFolderId, folderId);
  item->SetDWord(ItemKey::dwAutoReUploadCount, 0);
  ItemRecord::SetStatus(item, ItemStatus_Uploading);
  *outItem = item.Detach();
  return S_OK;
}

// Example: with u64BaseLocalTime 1000 and a stored time of 1000, a note with Drafts and no uuidId
// gets ItemStatus_UploadFailed; with a stored time of 1200 its status is untouched, and the event
// is raised in both cases.
HRESULT UploadFinish(DWORD dwId, UINT64 u64BaseLocalTime) {
  CKWComPtr<IKWData> item;
  if (FAILED(GetCollectDataCenter()->GetItemData(dwId, &item)) || !item) {
    // Deleted while it was uploading: whoever waits for the upload still hears of its end.
    FireUploadFinish(dwId);
    return S_OK;
  }
  if (!ItemRecord::HasDrafts(item)) {
    SetUploadEndStatus(dwId, ItemStatus_UploadFailed);
    return S_OK;
  }
  // A note edited again while it was uploading keeps the status of that newer edit.
  if (item->GetTime64(ItemKey::u64LocalTime, 0) == u64BaseLocalTime) {
    const bool onServer = !item->GetString(ItemKey::uuidId).IsEmpty();
    SetUploadEndStatus(dwId, onServer ? ItemStatus_ChangedSinceUpload : ItemStatus_UploadFailed);
  }
  FireUploadFinish(dwId);
  return S_OK;
}

// FALSE also covers a missing manager, item or Drafts, so it does not prove that the draft holds
// something.
BOOL IsDraftEmpty(DWORD dwId) {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr) || !mgr) return FALSE;
  CKWComPtr<IKWData> item;
  if (FAILED(mgr->GetItem(dwId, &item)) || !item) return FALSE;
  const DWORD contentType = item->GetDWord(ItemKey::dwContentType, 0);
  if (contentType != 1 && contentType != 2) return FALSE;
  CKWComPtr<IKWData> drafts;
  if (FAILED(item->GetData(ItemKey::Drafts, &drafts)) || !drafts) return FALSE;
  CKWComPtr<IKWArray> images;
  if (SUCCEEDED(drafts->GetArray(ItemKey::allImgList, &images)) && images && images->GetCount() > 0)
    return FALSE;
  return drafts->GetString(ItemKey::strText).IsEmpty() && drafts->GetString(ItemKey::strTitle).IsEmpty();
}

BOOL SaveAudioFile(DWORD dwId, const CKWStringW& path) {
  CKWComPtr<IKWData> item;
  if (FAILED(GetCollectDataCenter()->GetItemData(dwId, &item)) || !item) return FALSE;
  return WriteItemAudioFile(item, path);
}

BOOL WriteItemAudioFile(IKWData* item, const CKWStringW& path) {
  if (!item || item->GetDWord(ItemKey::dwItemType, 0) != ItemType_Audio) return FALSE;
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWBuffer> audio;
  if (FAILED(item->GetData(ItemKey::Content, &content)) || !content ||
      FAILED(content->GetBuffer(ItemKey::bufAudioContent, &audio)) || !audio || audio->GetSize() == 0)
    return FALSE;
  // The tests on type and bytes come before the file is created, so an item that fails them leaves
  // nothing at the path.
  CKWComPtr<IKWFile> file;
  if (!FS::CreateFileW(path, kAudioFileMode, &file) || !file) return FALSE;
  const HRESULT hr = file->Write(audio->GetData(), static_cast<DWORD>(audio->GetSize()), nullptr);
  // Closed before the result is looked at, so a failed write releases the file too.
  file->Close();
  return SUCCEEDED(hr) ? TRUE : FALSE;
}

BOOL FolderHasMoreItems(DWORD folderId) {
  CKWCollectDataCenter* store = GetCollectDataCenter();
  // Both counts start at 0, so a folder for which neither is filled in compares 0 < 0 and gives
  // FALSE; 20 loaded of 50 gives TRUE.
  DWORD loaded = 0;
  DWORD total = 0;
  store->GetFolderLoadedCount(folderId, &loaded);
  store->GetFolderTotal(folderId, &total);
  return loaded < total ? TRUE : FALSE;
}

void SaveMainWndPlacement(IKWData* placement) {
  CKWComPtr<IKWData> section;
  if (!placement || !OpenTrovarySection(&section)) return;
  CKWComPtr<IKWData> stored;
  // The sub-tree is created on the first save; later saves copy into the same one.
  if (FAILED(section->GetOrCreateData(kMainWndPlacementKey, &stored)) || !stored) return;
  stored->CopyFrom(placement);
}

BOOL LoadMainWndPlacement(IKWData** placement) {
  if (!placement) return FALSE;
  *placement = nullptr;
  CKWComPtr<IKWData> section;
  CKWComPtr<IKWData> stored;
  if (!OpenTrovarySection(&section) || FAILED(section->GetData(kMainWndPlacementKey, &stored)) || !stored)
    return FALSE;
  // The caller gets a clone, so changing it does not touch the configuration; SaveMainWndPlacement
  // is the way back.
  return SUCCEEDED(stored->Clone(placement)) && *placement ? TRUE : FALSE;
}

HRESULT RemoveStringFromArray(IKWArray* array, const CKWStringW& value) {
  if (!array) return S_OK;
  // Runs from the end so that a removal shifts only entries already looked at: for value a in [a,
  // a, b], index 1 goes, then index 0, and none is skipped. The test uses the count before the
  // decrement, so an empty array ends the loop at once.
  for (size_t i = array->GetCount(); i-- > 0;) {
    // The kind is tested first so that entries of other kinds are never compared as text.
    if (array->GetKind(i) == KWDataKind::String && array->GetString(i) == value) array->RemoveAt(i);
  }
  return S_OK;
}
