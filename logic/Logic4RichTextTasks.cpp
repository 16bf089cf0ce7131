// The editor's upload task for an edited draft. When the task is done with the page it hands the
// draft over: it is processed on the logic loop (on the task's own copy of the record), and back
// on the UI thread the result becomes the stored note, the task is answered and the pictures go
// up, which leads to the note's add or modify request. The stored note's local time is compared
// before and after the logic loop: a note edited or deleted meanwhile keeps what it has, and the
// files that the task or the processing made for it are deleted again.
#include "client/basalt/KWFileSystem.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/RefreshKinds.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/async/KWLoops.h"
#include "logic/Logic4RichText.h"
#include "public/ITrovaryMgr.h"

using namespace logic4richtext;

namespace {

// dwReasonCode of the answers.
constexpr char kReasonCode[] = "dwReasonCode";


CKWComPtr<IKWData> ReasonTree(DWORD reason) {
  CKWComPtr<IKWData> tree = NewTree();
  if (tree) tree->SetDWord(kReasonCode, reason);
  return tree;
}

bool SameLocalTime(IKWData* a, IKWData* b) {
  return a->GetTime64(ItemKey::u64LocalTime, 0) == b->GetTime64(ItemKey::u64LocalTime, 0);
}

void DeletePaths(IKWArray* paths) {
  for (size_t i = 0, n = paths ? paths->GetCount() : 0; i < n; ++i)
    if (paths->GetKind(i) == KWDataKind::String && !paths->GetString(i).IsEmpty()) FS::DeleteFileW(paths->GetString(i));
}

// The name the draft gave the image that the stored picture at `path` was taken for; empty when
// no image of the draft named it.
CKWStringW DraftNameOf(IKWArray* draftNames, const CKWStringW& path) {
  for (size_t i = 0, n = draftNames ? draftNames->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> named = EntryAt(draftNames, i);
    if (named && named->GetString(ItemKey::PicRealPath) == path) return named->GetString(ItemKey::PicName);
  }
  return CKWStringW();
}

// The answer of a draft that became the stored note: its pictures, or null when it has none.
// Each picture carries the name the draft's image had (the task and the editors know the image
// by it, not by the store's name), and the stored file as its PicRealPath.
void AnswerStored(IKWCallback* callback, DWORD lid, IKWArray* draftNames) {
  if (!callback) return;
  CKWComPtr<ITrovaryMgr> mgr;
  CKWComPtr<IKWData> item;
  if (!GetTrovaryMgr(&mgr) || !mgr || FAILED(mgr->GetItem(lid, &item))) item = StoredItem(lid);
  CKWComPtr<IKWArray> pics = SubArray(SubTree(item, ItemKey::Content), ItemKey::PicInfos);
  CKWComPtr<IKWArray> copy;
  CKWComPtr<IKWData> answer;
  if (pics && pics->GetCount() > 0 && SUCCEEDED(pics->Clone(&copy)) && copy && (answer = ReasonTree(kDropReasonNone))) {
    for (size_t i = 0; i < copy->GetCount(); ++i) {
      CKWComPtr<IKWData> pic = EntryAt(copy, i);
      const CKWStringW name = pic ? DraftNameOf(draftNames, pic->GetString(ItemKey::PicRealPath)) : CKWStringW();
      if (!name.IsEmpty()) pic->SetString(ItemKey::PicName, name);
    }
    answer->SetArray(ItemKey::PicInfos, copy);
  }
  callback->Invoke(kCallbackStored, answer);
}

}  // namespace

HRESULT CLogic4RichText::OnUITaskComplete(IKWData* pTaskData, IKWCallback* pCallback) {
  const DWORD lid = pTaskData ? pTaskData->GetDWord(ItemKey::dwId, 0) : 0;
  TROVARY_LOG(kLogProgress, u"UITask 完成任务，调入SyncloclData,dwLocalId = %d", lid);
  if (!pTaskData) {
    Answer(pCallback, kCallbackDropped, nullptr);
    return S_OK;
  }
  CKWComPtr<IKWData> stored = StoredItem(lid);
  if (stored && SameLocalTime(stored, pTaskData)) {
    // The task may go on using its record: the logic loop processes a copy.
    if (CKWComPtr<IKWData> copy = CopyOf(pTaskData)) {
      PostLogicTask(MakePtrPairTask(&CLogic4RichText::RunModifyHandData, copy.get(), pCallback));
      return S_OK;
    }
  }
  DeletePicFiles(SubArray(SubTree(pTaskData, ItemKey::Drafts), ItemKey::newImgList));
  if (stored) {
    // Back to a local draft, which the drafts manager picks up again; the row follows with the
    // store's next write.
    ItemRecord::SetStatus(stored, ItemStatus_DraftSaved);
    stored->SetModified(true);
    RefreshItem(lid, kRefreshStatus);
  }
  Answer(pCallback, kCallbackDropped, nullptr);
  FireUploadFinish(lid);
  return S_OK;
}

void CLogic4RichText::RunModifyHandData(IKWData* pTaskData, IKWCallback* pCallback) {
  CKWComPtr<IKWData> drafts = SubTree(pTaskData, ItemKey::Drafts);
  const HRESULT hr = drafts ? ModifyHandData(drafts) : E_FAIL;
  PostMainTask(MakeIdPtrPairTask(&CLogic4RichText::AfterModifyHandData, hr, pTaskData, pCallback));
}

void CLogic4RichText::AfterModifyHandData(HRESULT hr, IKWData* pTaskData, IKWCallback* pCallback) {
  const DWORD lid = pTaskData ? pTaskData->GetDWord(ItemKey::dwId, 0) : 0;
  TROVARY_LOG(kLogProgress, u"ModifyHandData 已经处理完，调入AfterModifyHandData = %d", lid);
  CKWComPtr<IKWData> original = SubTree(SubTree(pTaskData, ItemKey::Drafts), ItemKey::originalUIAndTransData);
  // A draft without the record to upload has nothing to become: it fails like a failed step.
  if (FAILED(hr) || !original) {
    Answer(pCallback, kCallbackDropped, ReasonTree(kDropReasonFailed));
    FireUploadFinish(lid);
    return;
  }
  CKWComPtr<IKWArray> noReuse = SubArray(original, ItemKey::ModifeNoReuseFiles);
  CKWComPtr<IKWArray> newAdded = SubArray(original, ItemKey::ModifeNewAddReuseFiles);
  for (const char* key :
       {ItemKey::ModifeNoReuseFiles, ItemKey::ModifeNewAddReuseFiles, ItemKey::dwAutoReUploadCount, ItemKey::Status})
    original->Remove(key);

  CKWComPtr<IKWData> stored = StoredItem(lid);
  if (!stored) {
    DeletePaths(SubArray(original, ItemKey::RelatedFiles));
    Answer(pCallback, kCallbackDropped, ReasonTree(kDropReasonDeleted));
    FireUploadFinish(lid);
    return;
  }
  original->SetTime64(ItemKey::u64LocalTime, stored->GetTime64(ItemKey::u64LocalTime, 0));
  original->SetTime64(ItemKey::u64ServerTime, stored->GetTime64(ItemKey::u64ServerTime, 0));
  if (!SameLocalTime(stored, pTaskData)) {
    DeletePicFiles(newAdded);
    Answer(pCallback, kCallbackDropped, ReasonTree(kDropReasonEdited));
    FireUploadFinish(lid);
    return;
  }

  MergeKeys(original, stored);
  // The record stays the note of this local id, whatever its copy said.
  stored->SetDWord(ItemKey::dwId, lid);
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr)) mgr = nullptr;
  for (size_t i = 0, n = noReuse ? noReuse->GetCount() : 0; mgr && i < n; ++i)
    if (noReuse->GetKind(i) == KWDataKind::String) mgr->AddFileToDelete(noReuse->GetString(i));
  if (CKWComPtr<IKWData> drafts = SubTree(stored, ItemKey::Drafts)) {
    CKWComPtr<IKWData> content = SubTree(original, ItemKey::Content);
    drafts->SetString(ItemKey::strHtml, content ? content->GetString(ItemKey::strHtml) : CKWStringW());
    drafts->SetBool(ItemKey::bIsZip, true);
  }
  GetCollectDataCenter()->SetItemData(lid, stored);

  AnswerStored(pCallback, lid, SubArray(SubTree(pTaskData, ItemKey::Drafts), kDraftPicNames));
  StartUpload(lid, true);
  if (original->GetDWord(ItemKey::dwCategory, 0) == ItemRecord::kCategoryZippedNote && mgr)
    mgr->RefreshItemHtmlFile(lid, 0);
}
