/*
 * Decides which items a list shows by testing them against one stored condition tree. The provider
 * hands over new values through ReadCondition, and each Match or Filter call reads scope, bits and
 * keyword from the tree again, so a change counts from the next call on. The filters differ in the
 * scope key they read and in the matching function they call. A failure code is also the normal
 * answer for a refused item or an array with nothing left.
 */
#include "window/providers/KWDataFilters.h"

#include "core/records/ItemFilterBits.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemSearch.h"
#include "core/records/ItemTrees.h"

namespace {

constexpr char kDwBit[] = "dwBit";
constexpr char kStrKeyword[] = "strKeyword";
constexpr char kDwFolderID[] = "dwFolderID";
constexpr char kDwGroupID[] = "dwGroupID";

// The categories of the picture filter's note rule.
constexpr DWORD kCategoryPicture = 0x100;
constexpr DWORD kCategorySelfMade = 0x800;
// What the picture filter tells the sink about a dropped note.
constexpr int kNoteDroppedCode = -2;
constexpr DWORD kNoteDroppedType = 1;

size_t ArrayCount(IKWData* tree, const char* key) {
  CKWComPtr<IKWArray> array = ItemTrees::SubArray(tree, key);
  return array ? array->GetCount() : 0;
}

// A note holds pictures when its abstract is empty or it is a picture note, and its draft (when
// it has one) or else its summary lists at least one picture.
bool NoteHoldsPictures(IKWData* item) {
  CKWComPtr<IKWData> summary;
  item->GetData(ItemKey::Summary, &summary);
  // A missing summary counts as an empty abstract, so the picture count below decides.
  const bool noAbstract = !summary || summary->GetString(ItemKey::strAbstract).IsEmpty();
  if (!noAbstract && item->GetDWord(ItemKey::dwContentType, 0) != ItemType_Pic) return false;
  // A draft hides the summary: with no pictures in the draft the answer is false, even when the
  // summary lists three.
  if (ItemRecord::HasDrafts(item)) {
    CKWComPtr<IKWData> drafts;
    item->GetData(ItemKey::Drafts, &drafts);
    return ArrayCount(drafts, ItemKey::allImgList) > 0;
  }
  return ArrayCount(summary, ItemKey::PicInfos) > 0;
}

// Telling the sink is optional: without a sink or a notice tree the note is dropped all the same.
void TellNoteDropped(IKWCallback* sink, IKWData* item) {
  if (!sink) return;
  CKWComPtr<IKWData> notice;
  if (FAILED(Util::Data::CreateKWData(&notice)) || !notice) return;
  notice->SetDWord("dwType", kNoteDroppedType);
  notice->SetData("filterData", item);
  sink->Invoke(kNoteDroppedCode, notice);
}

}  // namespace

HRESULT CKWDataFilterBase::SetFilterData(IKWData* pCondition) {
  // The tree is shared with the caller, not copied, so a later ReadCondition writes into the
  // caller's tree.
  condition_ = pCondition;
  return S_OK;
}

HRESULT CKWDataFilterBase::GetFilterData(IKWData** ppCondition) {
  if (!ppCondition) return E_FAIL;
  // S_OK with the out-pointer untouched: callers have to set it to null first and test it
  // afterwards.
  if (!condition_) return S_OK;
  *ppCondition = CKWComPtr<IKWData>(condition_).Detach();
  return S_OK;
}

HRESULT CKWDataFilterBase::ReadCondition(IKWData* pCondition) {
  if (!condition_ && (FAILED(Util::Data::CreateKWData(&condition_)) || !condition_)) return E_FAIL;
  // A null condition resets all three values to 0 or the empty text. They are read before the
  // first write, so the held tree itself may be passed in.
  const DWORD bits = pCondition ? pCondition->GetDWord(kDwBit, 0) : 0;
  const CKWStringW keyword = pCondition ? pCondition->GetString(kStrKeyword) : CKWStringW();
  const DWORD scope = pCondition ? pCondition->GetDWord(scopeKey_, 0) : 0;
  condition_->SetDWord(kDwBit, bits);
  condition_->SetString(kStrKeyword, keyword.c_str());
  condition_->SetDWord(scopeKey_, scope);
  return S_OK;
}

DWORD CKWDataFilterBase::Scope() const { return condition_ ? condition_->GetDWord(scopeKey_, 0) : 0; }
DWORD CKWDataFilterBase::Bits() const { return condition_ ? condition_->GetDWord(kDwBit, 0) : 0; }
CKWStringW CKWDataFilterBase::Keyword() const { return condition_ ? condition_->GetString(kStrKeyword) : CKWStringW(); }

CKWCommDataFilter::CKWCommDataFilter() : CKWDataFilterBase(kDwFolderID) {}

HRESULT CKWCommDataFilter::Match(IKWData* pItem, IKWCallback* /*pSink*/) {
  if (!pItem) return E_FAIL;
  return ItemMatchListFilter(pItem, Scope(), Bits(), Keyword(), nullptr) ? S_OK : E_FAIL;
}

HRESULT CKWCommDataFilter::Filter(IKWArray* pIn, IKWArray** ppOut, DWORD /*dwReserved*/) {
  if (!pIn || !ppOut) return E_FAIL;
  CKWComPtr<IKWArray> kept;
  // An empty result is a failure and leaves the out-pointer alone; the provider's chain treats
  // that as nothing left.
  if (FAILED(FilterItems(pIn, &kept, Scope(), Bits() | ItemFilter::kKeywordSearch, Keyword())) || !kept ||
      kept->GetCount() == 0)
    return E_FAIL;
  *ppOut = kept.Detach();
  return S_OK;
}

// Only Match is overridden, so arrays go through the inherited Filter, without the note rule.
HRESULT CKWPicDataFilter::Match(IKWData* pItem, IKWCallback* pSink) {
  if (!pItem) return E_FAIL;
  const DWORD bits = Bits();
  BOOL isNote = FALSE;
  if (!ItemMatchListFilter(pItem, Scope(), bits, Keyword(), &isNote)) return E_FAIL;
  if (!isNote) return S_OK;
  // The bits are compared as a whole value, not as flags: 0x100 alone is the picture category,
  // while 0x900 is neither category and drops the note.
  if (bits == 0 || bits == kCategorySelfMade) return S_OK;
  if (bits == kCategoryPicture && NoteHoldsPictures(pItem)) return S_OK;
  TellNoteDropped(pSink, pItem);
  return E_FAIL;
}

CKWGroupDataFilter::CKWGroupDataFilter() : CKWDataFilterBase(kDwGroupID) {}

HRESULT CKWGroupDataFilter::Match(IKWData* pItem, IKWCallback* /*pSink*/) {
  if (!pItem || !HasCondition()) return E_FAIL;
  return GroupItemMatchFilter(pItem, Scope(), Bits(), Keyword()) ? S_OK : E_FAIL;
}

HRESULT CKWGroupDataFilter::Filter(IKWArray* pIn, IKWArray** ppOut, DWORD /*dwReserved*/) {
  if (!pIn || !ppOut || !HasCondition()) return E_FAIL;
  CKWComPtr<IKWArray> kept;
  if (FAILED(FilterGroupItems(pIn, &kept, Scope(), Bits(), Keyword())) || !kept || kept->GetCount() == 0)
    return E_FAIL;
  *ppOut = kept.Detach();
  return S_OK;
}

HRESULT CreateDataFilter(DWORD dwKind, IKWDataFilter** ppFilter) {
  if (!ppFilter) return E_FAIL;
  switch (dwKind) {
    case kDataFilterPicture:
      return KWCreateModuleObject<CKWPicDataFilter>(KW_IID(IKWDataFilter), reinterpret_cast<void**>(ppFilter));
    case kDataFilterGroup:
      return KWCreateModuleObject<CKWGroupDataFilter>(KW_IID(IKWDataFilter), reinterpret_cast<void**>(ppFilter));
    // Since an unknown kind succeeds too, callers have to test the pointer as well as the result.
    default:
      return S_OK;
  }
}
