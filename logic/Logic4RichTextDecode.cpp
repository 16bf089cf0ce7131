/*
 * Turns what the server sends about rich-text notes into local items. A list record is decoded
 * into an item head, which is either added to the store or merged into the stored item; after such
 * an update the previews and the content are requested again. Content that arrives later is
 * decoded into a tree of its own, where the pictures the update set aside under UpDateReuseFiles
 * replace the matching entries before the download list is built. Pictures that finish downloading
 * are then entered into the note.
 */
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWGZip.h"
#include "client/basalt/KWStringTable.h"
#include "core/codes/RefreshKinds.h"
#include "core/text/EmojiTables.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWResources.h"
#include "core/records/RichMediaShared.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/Logic4RichText.h"

using namespace logic4richtext;

namespace {

// A new array with the stored picture paths of the entries.
CKWComPtr<IKWArray> PathsOf(IKWArray* pics) {
  // Entries without a path are skipped, so an index in the result need not match the one in
  // `pics`. Null `pics` gives an empty array; a null result means the array could not be made.
  CKWComPtr<IKWArray> paths = NewArray();
  for (size_t i = 0, n = pics ? pics->GetCount() : 0; paths && i < n; ++i) {
    CKWComPtr<IKWData> pic = EntryAt(pics, i);
    const CKWStringW path = pic ? pic->GetString(ItemKey::PicRealPath) : CKWStringW();
    if (!path.IsEmpty()) paths->AddString(path);
  }
  return paths;
}

// A null array holds nothing, which is why QueueFilesToDelete with a null `kept` queues every
// path.
bool HoldsString(IKWArray* array, const CKWStringW& value) {
  for (size_t i = 0, n = array ? array->GetCount() : 0; i < n; ++i)
    if (array->GetKind(i) == KWDataKind::String && array->GetString(i) == value) return true;
  return false;
}

// Queues for deletion at the store's teardown every path of `paths` that `kept` does not hold.
void QueueFilesToDelete(IKWArray* paths, IKWArray* kept) {
  for (size_t i = 0, n = paths ? paths->GetCount() : 0; i < n; ++i) {
    if (paths->GetKind(i) != KWDataKind::String) continue;
    const CKWStringW path = paths->GetString(i);
    // With paths a, b and c and `kept` holding b, a and c are queued and b stays on disk.
    if (!path.IsEmpty() && !HoldsString(kept, path)) GetCollectDataCenter()->AddFileToDelete(path);
  }
}

}  // namespace

// ---- Records from a list ----

HRESULT CLogic4RichText::DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pServerRecord) {
    TROVARY_LOG(kLogProgress, u"RichText项server同步解头:参数为空");
    return E_FAIL;
  }
  // The common fields come first and the rich-media summary is decoded into the same tree. The
  // caller receives the item only after both steps succeed, so a half-filled head never leaves
  // this method.
  CKWComPtr<IKWData> item;
  if (FAILED(CommInfoToItemData(ItemType_RichText, pServerRecord, &item)) || !item) return E_FAIL;

  const HRESULT decoded = RichTextParts::DecodeRichMediaSummary(pServerRecord, item);
  if (FAILED(decoded)) return decoded;
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CLogic4RichText::AddFromServer(IKWData* pServerRecord, DWORD) {
  CKWComPtr<IKWData> item;
  // E_FAIL: the record could not be read, and the manager keeps it whole.
  if (FAILED(DecodeServerHead(pServerRecord, &item)) || !item) return E_FAIL;
  return SUCCEEDED(GetCollectDataCenter()->AddItemToDc(ItemType_RichText, item, FALSE)) ? S_OK : E_FAIL;
}

// Returns S_OK on every path, also when the record does not decode or the new item cannot be
// added, so the result does not tell the caller whether anything changed.
HRESULT CLogic4RichText::UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) {
  CKWComPtr<IKWData> stored = StoredItem(dwLocalId);
  if (!stored || !pServerRecord) return S_OK;
  const UINT64 modifyTime = pServerRecord->GetTime64(ServerKey::modify_time, 0);
  // Equal times mean this version is already stored. Any difference counts as a change, even a
  // server time that is earlier than the stored one.
  if (stored->GetTime64(ItemKey::u64ServerTime, 0) == modifyTime) return S_OK;
  CKWComPtr<IKWData> fresh;
  if (FAILED(DecodeServerHead(pServerRecord, &fresh)) || !fresh) return S_OK;
  // The two lists sit in different places: a fresh head has its pictures in the summary, while the
  // stored note's full entries are in its content.
  CKWComPtr<IKWArray> newPics = SubArray(SubTree(fresh, ItemKey::Summary), ItemKey::PicInfos);
  CKWComPtr<IKWArray> oldPics = SubArray(SubTree(stored, ItemKey::Content), ItemKey::PicInfos);
  CKWComPtr<IKWData> drafts = SubTree(stored, ItemKey::Drafts);
  CKWCollectDataCenter* store = GetCollectDataCenter();
  DWORD target = 0;

  if (!drafts) {
    CKWComPtr<IKWArray> reused;
    CKWComPtr<IKWArray> left;
    CopyPicFilesByGuid(newPics, oldPics, FALSE, &reused, &left);
    // Read before RelatedFiles is replaced below; afterwards the list would hold just the kept
    // paths and no dropped file would be found.
    CKWComPtr<IKWArray> oldFiles = SubArray(stored, ItemKey::RelatedFiles);
    CKWComPtr<IKWArray> kept = PathsOf(reused);
    // The old page must not remain under the new head; FetchDetail asks for the new one at the
    // end. `oldPics` was taken earlier and holds its own reference, so its entries outlive this
    // removal.
    stored->Remove(ItemKey::Content);
    MergeKeys(fresh, stored);
    if (reused) stored->SetArray(ItemKey::UpDateReuseFiles, reused);
    // The kept pictures stay the item's files until the new content takes them over; the files
    // of pictures the server no longer lists go when the store closes.
    if (kept) stored->SetArray(ItemKey::RelatedFiles, kept);
    QueueFilesToDelete(oldFiles, kept);
    QueueFilesToDelete(PathsOf(left), kept);
    store->SetItemData(dwLocalId, stored);
    // The empty id and ItemStatus_None leave those two as they are; the call records the new
    // server time, which makes the comparison at the top skip this version next time.
    store->UpdateItemState(dwLocalId, CKWStringW(), modifyTime, ItemStatus_None);
    RefreshItem(dwLocalId, kRefreshRowPosition);
    RefreshItem(dwLocalId, kRefreshRowAndContent);
    target = dwLocalId;
  } else {
    // The local edit is not on the server: the local item goes on as an item of its own, to be
    // added as new by its next upload, and the server's version comes in beside it.
    if (CKWComPtr<IKWData> original = SubTree(drafts, ItemKey::originalUIAndTransData)) {
      // The draft's record is copied over the stored note when its upload completes, so it must
      // lose the server identity too. Clearing the row alone would let the old id come back.
      original->SetString(ItemKey::uuidId, u"");
      original->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
    }
    stored->SetString(ItemKey::uuidId, u"");
    stored->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
    store->SetItemData(dwLocalId, stored);

    // Copies, so that the local item keeps its own entries and files.
    CKWComPtr<IKWArray> oldCopies;
    if (!oldPics || FAILED(oldPics->Clone(&oldCopies))) oldCopies = nullptr;
    CKWComPtr<IKWArray> reused;
    CKWComPtr<IKWArray> left;
    CopyPicFilesByGuid(newPics, oldCopies, TRUE, &reused, &left);
    CKWComPtr<IKWData> added;
    if (SUCCEEDED(fresh->Clone(&added)) && added) {
      if (reused) added->SetArray(ItemKey::UpDateReuseFiles, reused);
      if (CKWComPtr<IKWArray> kept = PathsOf(reused)) added->SetArray(ItemKey::RelatedFiles, kept);
      if (SUCCEEDED(store->AddItemToDc(ItemType_RichText, added, FALSE))) {
        // The id is read from the tree after the store has taken it. When the clone or the add
        // fails, `target` stays 0, which queues the copied files for deletion and skips both
        // downloads.
        target = added->GetDWord(ItemKey::dwId, 0);
        NotifyItemAdded(target, added);
      }
    }
    // Copies that no item took are not left behind.
    if (!target) QueueFilesToDelete(PathsOf(reused), nullptr);
  }
  if (target) {
    IKWCollectionLogic* self = this;
    self->DownloadPreviewPictures(target);
    self->FetchDetail(target);
  }
  return S_OK;
}

// ---- Content ----

HRESULT CLogic4RichText::FetchDetail(DWORD dwLocalId) {
  CKWComPtr<IKWData> stored = StoredItem(dwLocalId);
  if (!stored) return S_OK;
  const DWORD appId = stored->GetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId);
  const DWORD contentType = stored->GetDWord(ItemKey::dwContentType, kContentTypeSegments);
  // The compatible fetch is for notes that name another application and also have a content type
  // other than segments or pictures. A missing field falls back to this client or to segments, so
  // such a note takes the ordinary fetch.
  if (appId == ItemRecord::kClientAppId || contentType == kContentTypeSegments || contentType == kContentTypePictures)
    CKWCollectLogicBase::FetchDetail(dwLocalId, transfer_);
  else
    CKWCollectLogicBase::FetchCompatibleInfo(dwLocalId, transfer_);
  return S_OK;
}

// `pStoredItem` may be null, which assumes segments and skips the picture bookkeeping. Otherwise
// its file lists are changed in place but not written to the store here, so saving them is up to
// the caller.
HRESULT CLogic4RichText::DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) {
  if (!ppOut) return E_POINTER;
  *ppOut = nullptr;
  if (!pContent) return E_FAIL;
  CKWComPtr<IKWData> out = NewTree();
  CKWComPtr<IKWData> content;
  if (!out || FAILED(out->GetOrCreateData(ItemKey::Content, &content)) || !content) return E_OUTOFMEMORY;
  const DWORD contentType =
      pStoredItem ? pStoredItem->GetDWord(ItemKey::dwContentType, kContentTypeSegments) : kContentTypeSegments;

  CKWComPtr<IKWArray> pics;
  const HRESULT decoded = RichTextParts::DecodeRichMediaContent(pContent, contentType, content, &pics);
  // A success code other than S_OK ends here as S_OK with `*ppOut` still null, so callers must
  // check the pointer as well as the result.
  if (decoded != S_OK) return FAILED(decoded) ? decoded : S_OK;

  if (pStoredItem) {
    // Must run before the download list is built, so that the list is made from entries that
    // already name their local files. The key is then removed because it serves one content decode
    // only.
    if (CKWComPtr<IKWArray> reused = SubArray(pStoredItem, ItemKey::UpDateReuseFiles)) {
      ReplacePicInfosByGuid(reused, pics);
      pStoredItem->Remove(ItemKey::UpDateReuseFiles);
    }
    CKWComPtr<IKWArray> related;
    CKWComPtr<IKWArray> toDown;
    pStoredItem->GetOrCreateArray(ItemKey::RelatedFiles, &related);
    pStoredItem->GetOrCreateArray(ItemKey::ToDownFiles, &toDown);
    BuildPicDownloadList(pics, related, toDown, kFullSize);
  }
  *ppOut = out.Detach();
  return S_OK;
}

// ---- Pictures that arrived ----

void CLogic4RichText::ApplyDownloadedPictures(IKWData* pItem, IKWArray* pFinished) {
  // A note whose content has not arrived has no entries to fill, so nothing is changed and no
  // refresh is sent.
  if (!pItem || !pFinished || !SubTree(pItem, ItemKey::Content)) return;
  RichTextParts::PutLocalFilesInNote(pItem, pFinished);
  RefreshItem(pItem->GetDWord(ItemKey::dwId, 0), kRefreshContent);
}
