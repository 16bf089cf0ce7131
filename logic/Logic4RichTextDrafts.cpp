// An edited draft made a complete record again, on the logic loop. The editor keeps the edit in
// the note's Drafts: the page's HTML, its text and title, the images added and the list of every
// image of the page. Here the added images are moved into the store, each image of the page is
// matched with the stored picture it shows, the HTML is pointed at the stored files and
// compressed, and the summary follows the edit; the result is the draft's
// originalUIAndTransData, which the task's completion copies over the stored note.
//
// Only the drafts tree handed in (the task's own copy) and the store's picture files change.
#include <set>
#include <string>

#include "client/basalt/KWFileSystem.h"
#include "client/granite/KWContact.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/base/KWCoreLog.h"
#include "core/records/RichMediaShared.h"
#include "logic/Logic4RichText.h"

using namespace logic4richtext;

namespace {

// The chat type under which the editor's pictures are stored: the user's own.
constexpr int kOwnChatType = 1;

CKWComPtr<IKWData> OriginalOf(IKWData* drafts) { return SubTree(drafts, ItemKey::originalUIAndTransData); }

CKWStringW Plain(const CKWStringW& path) { return FS::ConvertToPureFile(path); }

// A deep copy of the array, or a new empty one.
CKWComPtr<IKWArray> ArrayCopy(IKWArray* array) {
  CKWComPtr<IKWArray> copy;
  if (!array || FAILED(array->Clone(&copy)) || !copy) copy = NewArray();
  return copy;
}

}  // namespace

HRESULT CLogic4RichText::ModifyHandData(IKWData* pDrafts) {
  if (!pDrafts) return E_FAIL;
  CKWComPtr<IKWData> original = OriginalOf(pDrafts);
  if (!original) return S_OK;
  // First the page: one that does not decode fails the edit before any file is moved.
  CKWComPtr<IKWData> plain;
  if (FAILED(TakeHtmlContent(pDrafts, &plain)) || !plain) {
    TROVARY_LOG(kLogProgress, u"ModifyHandData:草稿HTML无法解开,dwLocalId = %u", original->GetDWord(ItemKey::dwId, 0));
    return E_FAIL;
  }
  StoredPictures added;
  const bool hasNew = HandNewImages(pDrafts, &added) != FALSE;
  CKWComPtr<IKWArray> merged = NewArray();
  StoredPictures madeHere;
  madeHere.pics = NewArray();
  madeHere.paths = NewArray();
  if (!merged || !madeHere.IsMade()) return E_OUTOFMEMORY;
  MergeDraftImages(pDrafts, hasNew ? &added : nullptr, merged, &madeHere);
  if (!hasNew) added = madeHere;
  UpdateDraftSummary(pDrafts, merged);
  UpdateDraftContent(pDrafts, plain, added, merged);
  original->SetString(ItemKey::strTitle, pDrafts->GetString(ItemKey::strTitle));
  ItemRecord::SetStatus(original, ItemStatus_Uploading);
  return S_OK;
}

BOOL CLogic4RichText::HandNewImages(IKWData* pDrafts, StoredPictures* pNew) {
  if (!pNew) return FALSE;
  *pNew = StoredPictures();
  CKWComPtr<IKWArray> images = SubArray(pDrafts, ItemKey::newImgList);
  if (!images) return FALSE;
  pNew->pics = NewArray();
  pNew->paths = NewArray();
  const DWORD self = Util::Contact::GetSelfUin();
  for (size_t i = 0, n = images->GetCount(); pNew->IsMade() && i < n; ++i) {
    CKWComPtr<IKWData> image = EntryAt(images, i);
    CKWComPtr<IKWData> pic;
    CKWStringW path;
    if (image && SUCCEEDED(HandEntryPic2UIPicData(kOwnChatType, self, image, &pic, path, TRUE)) && pic)
      pNew->Add(pic, path, image->GetString(ItemKey::PicName));
  }
  return TRUE;
}

void CLogic4RichText::MergeDraftImages(IKWData* pDrafts, StoredPictures* pNew, IKWArray* pMerged,
                                       StoredPictures* pMadeHere) {
  CKWComPtr<IKWData> original = OriginalOf(pDrafts);
  if (!original || !pMerged || !pMadeHere) return;
  CKWComPtr<IKWArray> old = ArrayCopy(SubArray(SubTree(original, ItemKey::Content), ItemKey::PicInfos));
  CKWComPtr<IKWArray> unused = ArrayCopy(SubArray(original, ItemKey::RelatedFiles));
  CKWComPtr<IKWArray> paths = NewArray();
  CKWComPtr<IKWArray> names = NewArray();
  CKWComPtr<IKWArray> images = SubArray(pDrafts, ItemKey::allImgList);
  if (!old || !unused || !paths || !names) return;
  // A stored picture taken for the image the draft named `name`.
  auto take = [&](IKWData* pic, const CKWStringW& path, const CKWStringW& name) {
    pMerged->AddData(CopyOf(pic));
    paths->AddString(path);
    CKWComPtr<IKWData> named;
    if (FAILED(names->AddNewData(&named)) || !named) return;
    named->SetString(ItemKey::PicName, name);
    named->SetString(ItemKey::PicRealPath, path);
  };
  // Plain paths of the stored pictures taken so far and of the images they were found for: an
  // image that names one of them again shows the same picture, which is neither listed twice
  // nor moved away from under the first.
  std::set<std::u16string> taken;
  const DWORD self = Util::Contact::GetSelfUin();

  for (size_t i = 0, n = images ? images->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> image = EntryAt(images, i);
    const CKWStringW name = image ? image->GetString(ItemKey::PicName) : CKWStringW();
    const CKWStringW plainName = Plain(name);
    if (name.IsEmpty() || taken.count(name.str()) || (!plainName.IsEmpty() && taken.count(plainName.str()))) continue;

    bool found = false;
    for (size_t j = 0; !plainName.IsEmpty() && j < old->GetCount(); ++j) {
      CKWComPtr<IKWData> pic = EntryAt(old, j);
      const CKWStringW path = pic ? pic->GetString(ItemKey::PicRealPath) : CKWStringW();
      if (!pic || Plain(path) != plainName) continue;
      take(pic, path, name);
      old->RemoveAt(j);
      RemoveStringFromArray(unused, path);
      taken.insert(plainName.str());
      found = true;
      break;
    }
    for (size_t j = 0; !found && pNew && j < pNew->Count(); ++j) {
      if (pNew->sources[j] != name) continue;
      const CKWStringW path = pNew->paths->GetString(j);
      take(EntryAt(pNew->pics, j), path, name);
      taken.insert(name.str());
      taken.insert(Plain(path).str());
      found = true;
    }
    if (found) continue;

    CKWComPtr<IKWData> pic;
    CKWStringW path;
    if (!image || FAILED(HandEntryPic2UIPicData(kOwnChatType, self, image, &pic, path, TRUE)) || !pic) {
      TROVARY_LOG(kLogProgress, u"ModifyHandData:页面图片无法存入,已略过");
      continue;
    }
    take(pic, path, name);
    (pNew ? pNew : pMadeHere)->Add(pic, path, name);
    taken.insert(name.str());
    taken.insert(Plain(path).str());
  }
  pDrafts->SetArray(kDraftPicNames, names);
  original->SetArray(ItemKey::ModifeNoReuseFiles, unused);
  original->SetArray(ItemKey::RelatedFiles, paths);
  original->SetArray(ItemKey::ToDownFiles, NewArray());
}

void CLogic4RichText::UpdateDraftSummary(IKWData* pDrafts, IKWArray* pMerged) {
  CKWComPtr<IKWData> original = OriginalOf(pDrafts);
  CKWComPtr<IKWData> fresh;
  CKWComPtr<IKWArray> pics = ArrayCopy(pMerged);
  if (!original || FAILED(MakeDraftTitleSummary(pDrafts, &fresh)) || !fresh || !pics) return;
  CKWComPtr<IKWData> summary = SubTree(original, ItemKey::Summary);
  if (!summary) {
    fresh->SetArray(ItemKey::PicInfos, pics);
    original->SetData(ItemKey::Summary, fresh);
    return;
  }
  if (pDrafts->HasField(ItemKey::strTitle)) summary->SetString(ItemKey::strTitle, fresh->GetString(ItemKey::strTitle));
  if (pDrafts->HasField(ItemKey::strText))
    summary->SetString(ItemKey::strAbstract, fresh->GetString(ItemKey::strAbstract));
  summary->SetArray(ItemKey::PicInfos, pics);
}

void CLogic4RichText::UpdateDraftContent(IKWData* pDrafts, IKWData* pPlain, const StoredPictures& added,
                                         IKWArray* pMerged) {
  CKWComPtr<IKWData> original = OriginalOf(pDrafts);
  if (!original || !pPlain) return;
  // The page names the files the editor gave it; from now on it names the stored ones.
  CKWStringW html = pPlain->GetString(ItemKey::strHtml);
  for (size_t i = 0; i < added.Count(); ++i)
    ReplaceEverywhere(html, added.sources[i], Plain(added.paths->GetString(i)));
  pPlain->SetString(ItemKey::strHtmlClone, html);
  CKWStringW zipped;
  if (SUCCEEDED(ZipNoteHtml(html, zipped))) {
    pPlain->SetString(ItemKey::strHtml, zipped);
    pPlain->SetBool(ItemKey::bIsZip, true);
  } else {
    TROVARY_LOG(kLogDetail, u"ModifyHandData:压缩HTML失败,保留原文");
    pPlain->SetString(ItemKey::strHtml, html);
  }
  pPlain->SetArray(ItemKey::PicInfos, pMerged);
  original->SetData(ItemKey::Content, pPlain);
  original->SetArray(ItemKey::ModifeNewAddReuseFiles, added.pics ? added.pics : NewArray());
}

HRESULT CLogic4RichText::MakeDraftTitleSummary(IKWData* pDrafts, IKWData** ppSummary) {
  if (!ppSummary) return E_POINTER;
  *ppSummary = nullptr;
  if (!pDrafts) return E_FAIL;
  CKWComPtr<IKWData> summary = NewTree();
  if (!summary) return E_OUTOFMEMORY;
  summary->SetString(ItemKey::strTitle, pDrafts->GetString(ItemKey::strTitle));
  summary->SetString(ItemKey::strAbstract, pDrafts->GetString(ItemKey::strText));
  *ppSummary = summary.Detach();
  return S_OK;
}
