/*
 * Carries one html draft through two asynchronous stages. DoTask gives the draft to the background
 * page; the page's answer is written into the task's item, which then goes to the ITrovaryMgr; the
 * manager's answer yields the list of replaced pictures for the editors and the temporary files to
 * delete. The kept finish callback is the shared state: while it is set the task counts as
 * running, and a path that ends a started task moves it out before invoking it, so it is not
 * called twice.
 */
#include "editor/uitasks/KWHtmlUITask.h"

#include "client/basalt/KWFileSystem.h"
#include "core/base/KWClassEntries.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/LogLevels.h"
#include "core/records/ItemRecord.h"
#include "core/stored/ItemHelpers.h"
#include "core/text/GZipText.h"
#include "core/text/TempFolders.h"
#include "editor/workers/KWHtmlBkgViewMgr.h"
#include "public/ITrovaryMgr.h"

namespace {

constexpr char16_t kFileUrlPrefix[] = u"vela://kwfile/";

// {PicName, PicRealPath, Type 0} for each {strPath} of the cache's arrImgInfos.
void AppendPicRecords(IKWData* cache, IKWArray* to) {
  CKWComPtr<IKWArray> infos;
  if (!cache || FAILED(cache->GetArray("arrImgInfos", &infos)) || !infos) return;
  for (size_t i = 0; i < infos->GetCount(); ++i) {
    CKWComPtr<IKWData> info;
    if (FAILED(infos->GetData(i, &info)) || !info) continue;
    const CKWStringW path = info->GetString("strPath");
    CKWComPtr<IKWData> pic;
    if (FAILED(to->AddNewData(&pic)) || !pic) continue;
    pic->SetString(ItemKey::PicName, path.c_str());
    pic->SetString(ItemKey::PicRealPath, FS::CombineQNC(u"OSRoot:", path.c_str()).c_str());
    pic->SetDWord("Type", 0);
  }
}

// Empties a list left by an earlier run, so that a repeated task does not list its pictures twice.
// Null when the array cannot be made, which the caller checks.
CKWComPtr<IKWArray> EmptiedArray(IKWData* drafts, const char* key) {
  CKWComPtr<IKWArray> array;
  if (SUCCEEDED(drafts->GetOrCreateArray(key, &array)) && array) array->Clear();
  return array;
}

}  // namespace

HRESULT CKWHtmlUITask::Create(IKWUITask** out) {
  return KWCreateModuleObject<CKWHtmlUITask>(KW_IID(IKWUITask), reinterpret_cast<void**>(out));
}

CKWHtmlUITask::CKWHtmlUITask() {
  // Two delegates, one per stage, because both answers have the same signature and need different
  // handlers.
  CreateSafeDelegate(process_, this);
  ConnectSafeHandler(process_, &CKWHtmlUITask::OnFinishProcess);
  CreateSafeDelegate(logicProcess_, this);
  ConnectSafeHandler(logicProcess_, &CKWHtmlUITask::OnFinishLogicProcess);
}

CKWHtmlUITask::~CKWHtmlUITask() {
  // The page or the manager may still hold a delegate when the task dies; once disconnected, a
  // late answer no longer reaches this object.
  DisconnectSafeHandler(process_);
  ReleaseSafeDelegate(process_);
  DisconnectSafeHandler(logicProcess_);
  ReleaseSafeDelegate(logicProcess_);
}

// Takes the callback by value so that this call owns a reference, and touches no member, since the
// callback may free the task.
void CKWHtmlUITask::Finish(CKWComPtr<IKWCallback> finish, int code, IKWData* data) {
  if (finish) finish->Invoke(code, data);
}

// Null when the item or its list is missing; BuildImageList and DeleteTempImages both accept that.
CKWComPtr<IKWArray> CKWHtmlUITask::RepImgList() {
  CKWComPtr<IKWData> item;
  CKWComPtr<IKWArray> list;
  if (SUCCEEDED(GetTaskData(&item)) && item) item->GetArray("repImgList", &list);
  return list;
}

HRESULT CKWHtmlUITask::DoTask(IKWCallback* finish) {
  // A kept callback means a run is under way; the second start is refused and its `finish` is not
  // invoked.
  if (pFinishCallback_) return E_FAIL;
  const DWORD lid = ItemId();
  const CKWStringW cid = Cid();
  CKWHtmlBkgViewMgr::GetInstance()->SetItem(lid, cid.c_str());
  CKWComPtr<IKWData> item;
  GetTaskData(&item);
  // Nothing was kept yet, so `finish` is invoked directly and gets its one call on this path too.
  if (!item) {
    if (finish) finish->Invoke(kCallbackStored, nullptr);
    return E_FAIL;
  }
  // Kept before the page loads: the background page may answer inside the load.
  pFinishCallback_ = finish;
  HRESULT refused = S_OK;
  if (!LoadDraft(item.get(), &refused)) {
    // No first-stage answer will come: the queue would wait for ever, and the item would keep
    // the status 1 its queuing gave it.
    CKWComPtr<IKWCallback> kept = std::move(pFinishCallback_);
    // A load that the page refused ends as dropped. A category outside 1 to 5 never writes
    // `refused`, so it is still S_OK and the task ends as stored.
    Finish(std::move(kept), FAILED(refused) ? kCallbackDropped : kCallbackStored, nullptr);
    FireUploadFinish(lid);
    return S_OK;
  }
  TROVARY_LOG(kLogProgress, u"CKWHtmlUITask::DoTask!启动HTML草稿任务[dwLocalID=%d][Cid=%s]", lid, cid.c_str());
  return S_OK;
}

// True means an answer through process_ is to be awaited. `refused` is written only when a load
// was tried, which is how the caller tells a refused load from an unknown category.
bool CKWHtmlUITask::LoadDraft(IKWData* item, HRESULT* refused) {
  const DWORD category = item->GetDWord(ItemKey::dwCategory);
  HRESULT hr = S_OK;
  if (category == 3) {
    CKWComPtr<ITrovaryMgr> mgr;
    CKWStringW path;
    if (GetTrovaryMgr(&mgr) && mgr) mgr->GetItemHtmlFile(ItemId(), &path);
    CKWStringW url(kFileUrlPrefix);
    url += path;
    hr = CKWHtmlBkgViewMgr::GetInstance()->ProcessHtmlByURL(url.c_str(), process_.get());
  } else if (category >= 1 && category <= 5) {
    CKWComPtr<IKWData> drafts;
    CKWStringW html;
    if (SUCCEEDED(item->GetData(ItemKey::Drafts, &drafts)) && drafts) {
      html = drafts->GetString(ItemKey::strHtml);
      // Unpacks the local copy only; the item keeps its zipped text and flag until the page's
      // answer replaces both. Without a drafts record the html stays empty and is still sent.
      if (drafts->GetBool(ItemKey::bIsZip)) UnzipHtmlText(html);
    }
    hr = CKWHtmlBkgViewMgr::GetInstance()->ProcessHtml(html.c_str(), process_.get());
  } else {
    return false;
  }
  *refused = hr;
  return SUCCEEDED(hr);
}

HRESULT CKWHtmlUITask::CancelTask() {
  // Only asks the page to stop. The finish callback is left to OnFinishProcess, which invokes it
  // when kCallbackDropped arrives.
  CKWHtmlBkgViewMgr::GetInstance()->Cancel();
  return S_OK;
}

HRESULT CKWHtmlUITask::OnFinishProcess(int code, IKWData* data) {
  // Copied first, because the task may be gone once the callback has run, and the log and the
  // event still need the id.
  const DWORD lid = ItemId();
  if (code == kCallbackDropped) {
    CKWComPtr<IKWCallback> kept = std::move(pFinishCallback_);
    if (kept) {
      Finish(std::move(kept), kCallbackDropped, data);
      TROVARY_LOG(kLogProgress, u"CKWHtmlUITask::OnFinishProcess!Task任务取消[dwLocalID=%d]", lid);
    }
    FireUploadFinish(lid);
    return S_OK;
  }
  // Other codes leave the callback in place, so the task goes on waiting.
  if (code != kCallbackStored) return S_OK;
  CKWComPtr<IKWData> item;
  GetTaskData(&item);
  CKWComPtr<IKWData> drafts;
  if (item) item->GetOrCreateData(ItemKey::Drafts, &drafts);
  if (!item || !drafts) return E_FAIL;
  // Both lists are emptied even if the answer brings no allImgInfoCache. In that case the html and
  // its zip flag stay as they were, and the item still goes on to the second stage.
  CKWComPtr<IKWArray> all = EmptiedArray(drafts.get(), ItemKey::allImgList);
  CKWComPtr<IKWArray> added = EmptiedArray(drafts.get(), ItemKey::newImgList);
  CKWComPtr<IKWData> allCache;
  if (data && SUCCEEDED(data->GetData("allImgInfoCache", &allCache)) && allCache) {
    if (all) AppendPicRecords(allCache.get(), all.get());
    CKWComPtr<IKWData> newCache;
    if (added && SUCCEEDED(data->GetData("newImgInfoCache", &newCache)) && newCache)
      AppendPicRecords(newCache.get(), added.get());
    CKWComPtr<IKWArray> replaced;
    // Stored on the item itself, not under its drafts, because RepImgList reads it from there in
    // the second stage.
    if (SUCCEEDED(data->GetArray("repImgList", &replaced)) && replaced) item->SetArray("repImgList", replaced.get());
    drafts->SetString(ItemKey::strHtml, data->GetString(ItemKey::strHtml).c_str());
    // The html just stored is plain, so the flag must change with it; otherwise LoadDraft would
    // try to unzip plain text on a later run.
    drafts->SetBool(ItemKey::bIsZip, false);
  }
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr) || !mgr) {
    // Without the manager no second stage will answer.
    Finish(std::move(pFinishCallback_), kCallbackDropped, nullptr);
    FireUploadFinish(lid);
    return S_OK;
  }
  // pFinishCallback_ stays set across this call, and OnFinishLogicProcess ends the task. Only
  // locals are used afterwards, in case the manager answers inside the call and the task is freed.
  mgr->OnUITaskComplete(item.get(), logicProcess_.get());
  TROVARY_LOG(kLogProgress, u"CKWHtmlUITask::OnFinishProcess!Task第一阶段完成[dwLocalID=%d]", lid);
  return S_OK;
}

HRESULT CKWHtmlUITask::OnFinishLogicProcess(int code, IKWData* data) {
  const DWORD lid = ItemId();
  if (code == kCallbackStored && data) {
    CKWComPtr<IKWArray> replaced = RepImgList();
    CKWComPtr<IKWArray> infos;
    data->GetArray(ItemKey::PicInfos, &infos);
    CKWComPtr<IKWArray> list = BuildImageList(replaced.get(), infos.get());
    if (list) {
      FireTrovaryEvent(u"UpdateCollectionImages(dwItemID, pImageListOut)",
                       [lid, &list](ITrovaryEvents* l) { l->UpdateCollectionImages(lid, list.get()); });
      // Only the pictures the editors were just told the replacement of: one that no stored
      // picture replaced may still be what an editor shows.
      DeleteTempImages(list.get());
    }
  } else if (code == kCallbackDropped && data) {
    const DWORD reason = data->GetDWord("dwReasonCode");
    // For a deleted item the whole replacement list is cleaned up, not just the pictures paired
    // with a stored one. After kDropReasonFailed no file is deleted.
    if (reason == kDropReasonDeleted) {
      DeleteTempImages(RepImgList().get());
    } else if (reason == kDropReasonFailed) {
      const CKWStringW cid = Cid();
      TROVARY_LOG(kLogProgress, u"CKWHtmlUITask::OnFinishLogicProcess!Handle Failed[dwLocalID=%d][cid=%s]...", lid,
                  cid.c_str());
    }
  }
  // Reached for every code, so any answer of the second stage ends the task. Moving the callback
  // out first leaves the member empty before outside code runs.
  CKWComPtr<IKWCallback> kept = std::move(pFinishCallback_);
  if (kept) {
    Finish(std::move(kept), code, data);
    TROVARY_LOG(kLogProgress, u"CKWHtmlUITask::OnFinishLogicProcess!Task第二阶段完成[dwLocalID=%d]", lid);
  }
  return S_OK;
}

// Pairs the path an editor shows with the path of the stored picture. If repImgList maps "t/a.png"
// to "b.png" and picInfos stores "b.png" at "s/b.png", the pair is "t/a.png" to "s/b.png". A
// stored picture without a replacement entry is paired under its own name. Null for no pictures,
// and then the caller neither informs the editors nor deletes files.
CKWComPtr<IKWArray> CKWHtmlUITask::BuildImageList(IKWArray* repImgList, IKWArray* picInfos) {
  if (!picInfos || picInfos->GetCount() == 0) return nullptr;
  CKWComPtr<IKWArray> list;
  if (FAILED(Util::Data::CreateKWArray(&list)) || !list) return nullptr;
  auto add = [&list](const CKWStringW& src, const CKWStringW& dst) {
    CKWComPtr<IKWData> pair;
    if (FAILED(list->AddNewData(&pair)) || !pair) return;
    pair->SetString("strSrcPath", src.c_str());
    pair->SetString("strDstPath", dst.c_str());
  };
  for (size_t i = 0; i < picInfos->GetCount(); ++i) {
    CKWComPtr<IKWData> pic;
    if (picInfos->GetKind(i) != KWDataKind::Data || FAILED(picInfos->GetData(i, &pic)) || !pic) continue;
    const CKWStringW name = pic->GetString(ItemKey::PicName);
    const CKWStringW real = pic->GetString(ItemKey::PicRealPath);
    bool matched = false;
    for (size_t r = 0; repImgList && r < repImgList->GetCount(); ++r) {
      CKWComPtr<IKWData> rep;
      if (FAILED(repImgList->GetData(r, &rep)) || !rep) continue;
      if (rep->GetString("strDstPath") != name) continue;
      add(rep->GetString("strSrcPath"), real);
      // The search goes on after a match, since several sources may have been replaced by the same
      // picture and each needs its own pair.
      matched = true;
    }
    if (!matched) add(name, real);
  }
  return list;
}

void CKWHtmlUITask::DeleteTempImages(IKWArray* repImgList) {
  for (size_t i = 0; repImgList && i < repImgList->GetCount(); ++i) {
    CKWComPtr<IKWData> rep;
    if (FAILED(repImgList->GetData(i, &rep)) || !rep) continue;
    const CKWStringW src = rep->GetString("strSrcPath");
    // The list can hold sources that are not temporary, such as the plain names BuildImageList
    // adds for unmatched pictures; this test keeps those from being deleted.
    if (IsTempImagePath(src)) FS::DeleteFileW(src.c_str());
  }
}
