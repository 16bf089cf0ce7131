/*
 * Keeps a list control in step with a set of items. items_ holds the data by id, and order_ holds
 * sorted records whose positions are the row indexes given to the control, so a change to one
 * usually needs the other and the control changed too. Attach must come first: it binds the
 * control and subscribes to its events, which are then passed on as UI events under the list's
 * window. In the other direction, OnEvent takes UI events about single items and updates data, row
 * and position.
 */
#include "window/list/KWBaseListViewLogic.h"

#include <algorithm>

#include "core/base/KWCoreLog.h"
#include "core/records/ItemRecord.h"
#include "core/reports/DataReport.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "items/translators/KWItemDataTranslator.h"
#include "window/list/ListCtrlEvents.h"

namespace {

constexpr size_t npos = static_cast<size_t>(-1);
// Start value for GetSelectedId, which writes nothing while no row is current; looking it up then
// finds no row.
constexpr DWORD kNoItem = 0xFFFFFFFFu;

// May return null, and the callers then leave the item without a new row. A missing item type is
// read as 0.
CKWComPtr<IKWData> TranslateRow(IKWData* item) {
  return CKWItemDataTranslator::TranslateSummary(static_cast<int32_t>(item->GetDWord(ItemKey::dwItemType, 0)), item);
}

DWORD ItemIdOf(PWEventArgs* args, DWORD def = 0) {
  return args && args->data ? args->data->GetDWord("dwItemID", def) : def;
}

bool MultiSelOf(PWEventArgs* args) { return args && args->data && args->data->GetBool("bMultiSel"); }

}  // namespace

CKWBaseListViewLogic::CKWBaseListViewLogic() : events_(this) {}

// The event map was given this object, so the subscriptions have to end before it goes away.
CKWBaseListViewLogic::~CKWBaseListViewLogic() { events_.UnadviseAll(); }

HRESULT CKWBaseListViewLogic::Attach(IPWFrame* pList, IKWData* /*pInit*/) {
  // Dropping the old subscriptions first lets Attach be called again for another list. If the new
  // frame is not a collection list view, the logic is left with no list at all.
  events_.UnadviseAll();
  list_ = nullptr;
  if (pList) pList->QueryInterface(KW_IID(IKWCollectionListView), reinterpret_cast<void**>(&list_));
  if (!list_) return E_FAIL;
  IPWElement* element = static_cast<IPWFrame*>(list_.get());
  events_.Advise(element, kListCtrlRowClicked, &CKWBaseListViewLogic::OnRowClicked);
  events_.Advise(element, kListCtrlRowRightClicked, &CKWBaseListViewLogic::OnRowRightClicked);
  events_.Advise(element, kListCtrlRowDoubleClicked, &CKWBaseListViewLogic::OnRowDoubleClicked);
  events_.Advise(element, kListCtrlStatusIconClicked, &CKWBaseListViewLogic::OnStatusIconClicked);
  events_.Advise(element, kListCtrlCurrentChanged, &CKWBaseListViewLogic::OnCurrentChanged);
  events_.Advise(element, kListCtrlClickOutsideRows, &CKWBaseListViewLogic::OnClickOutsideRows);
  events_.Advise(element, kListCtrlEnterOnRow, &CKWBaseListViewLogic::OnEnterOnRow);
  events_.Advise(element, kListCtrlMoreClicked, &CKWBaseListViewLogic::OnMoreClicked);
  events_.Advise(element, kListCtrlSelectionRefused, &CKWBaseListViewLogic::OnSelectionRefused);
  events_.Advise(element, kListCtrlAtBottom, &CKWBaseListViewLogic::OnAtBottom);
  events_.Advise(element, kListCtrlArrowKey, &CKWBaseListViewLogic::OnArrowKey);
  return S_OK;
}

HRESULT CKWBaseListViewLogic::GetEntity(IPWFrame** ppList) {
  // On success the caller receives a reference of its own and must release it; on failure the
  // output is not written.
  if (!list_ || !ppList) return E_FAIL;
  *ppList = static_cast<IPWFrame*>(list_.get());
  (*ppList)->AddRef();
  return S_OK;
}

// First means first in sort order, not first added. For an empty list the id is left as it was, so
// callers need pbHas to tell; either pointer may be null.
HRESULT CKWBaseListViewLogic::GetFirstId(DWORD* pdwId, BOOL* pbHas) {
  if (pbHas) *pbHas = order_.empty() ? FALSE : TRUE;
  if (!order_.empty() && pdwId) *pdwId = order_.front().dwId;
  return S_OK;
}

HRESULT CKWBaseListViewLogic::GetLastId(DWORD* pdwId, BOOL* pbHas) {
  if (pbHas) *pbHas = order_.empty() ? FALSE : TRUE;
  if (!order_.empty() && pdwId) *pdwId = order_.back().dwId;
  return S_OK;
}

HRESULT CKWBaseListViewLogic::Clear() {
  if (!list_) return E_FAIL;
  order_.clear();
  items_.clear();
  list_->SetFooterState(kListFooterNone);
  list_->RemoveAllRows();
  // Fired last, when the stores and the control are already empty, so a subscriber that asks back
  // sees the cleared state.
  Fire(kUiListCleared, 0, u"", nullptr);
  return S_OK;
}

// A known id is left alone, not updated; UpdateItem is for that. The data is stored even when no
// row can be made, for example without a list.
HRESULT CKWBaseListViewLogic::AddItem(DWORD dwId, IKWData* pItem) {
  if (IsKnown(dwId)) return S_OK;
  items_[dwId] = pItem;
  if (!pItem || !list_) return S_OK;
  const DWORD id = pItem->GetDWord(ItemKey::dwId, 0);
  const DWORD itemType = pItem->GetDWord(ItemKey::dwItemType, 0);
  CKWComPtr<IKWData> row = TranslateRow(pItem);
  // Checked before the order record is inserted, so an item that cannot be translated does not
  // shift the indexes of the rows after it.
  if (!row) return S_OK;
  const CollectOrderRecord record = MakeCollectOrderRecord(pItem);
  // Finds the sorted place, and that place is the row index: a record that sorts between two shown
  // rows gets position 1, and its row is inserted at 1. The row carries the id inside the item, so
  // dwId must be the same id.
  order_.insert(std::lower_bound(order_.begin(), order_.end(), record, CollectOrderLess()), record);
  const size_t index = PositionOf(id);
  list_->InsertRow(itemType, id, row, static_cast<DWORD>(index));
  list_->RefreshRowStatus(id);
  return S_OK;
}

HRESULT CKWBaseListViewLogic::RemoveItem(DWORD dwId) {
  if (!IsKnown(dwId)) return S_OK;
  items_.erase(dwId);
  if (!list_) return S_OK;
  // The record goes before the row, and the control then names the id to select next.
  EraseRecord(dwId);
  DWORD next = 0;
  if (SUCCEEDED(list_->RemoveRow(dwId, &next))) SelectItem(next);
  return S_OK;
}

// Changes the caller's array: items already known are taken out, and what is left is handed on as
// the batch to insert. Entries that cannot be read stay in and are skipped later.
HRESULT CKWBaseListViewLogic::AddItems(IKWArray* pItems) {
  if (!pItems) return S_OK;
  for (size_t i = 0; i < pItems->GetCount();) {
    CKWComPtr<IKWData> item;
    if (FAILED(pItems->GetData(i, &item)) || !item) {
      ++i;
      continue;
    }
    const DWORD id = item->GetDWord(ItemKey::dwId, 0);
    if (IsKnown(id)) {
      // The index stays put because the next item slides into this place: from 5, 7, 9 with 7
      // known, removing index 1 brings 9 to index 1. Storing each new item at once also makes a
      // repeated id in the same batch count as known.
      pItems->RemoveAt(i);
      continue;
    }
    items_[id] = item;
    ++i;
  }
  AddItemDirect(pItems);
  return S_OK;
}

// Adds all records, sorts once, then walks the order to find which positions belong to new items.
// It does not fill items_; the caller must have done so and removed known ids.
void CKWBaseListViewLogic::AddItemDirect(IKWArray* pItems) {
  if (!pItems || pItems->GetCount() == 0 || !list_) return;
  std::vector<CKWComPtr<IKWData>> input;
  for (size_t i = 0, n = pItems->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> item;
    pItems->GetData(i, &item);
    if (!item) continue;
    order_.push_back(MakeCollectOrderRecord(item));
    input.push_back(item);
  }
  // Stable: the rows already shown keep their order among equal keys, as the control shows them.
  std::stable_sort(order_.begin(), order_.end(), CollectOrderLess());
  CKWComPtr<IKWArray> batch;
  if (FAILED(Util::Data::CreateKWArray(&batch)) || !batch) return;
  std::vector<bool> used(input.size(), false);
  DWORD k = 0;
  // k is the row's final position, counting old and new rows alike. With rows 10 and 30 shown and
  // 20 and 40 added in id order, the batch gets 20 at index 1 and 40 at index 3, ascending as
  // InsertRows requires.
  for (size_t pos = 0; pos < order_.size();) {
    const DWORD id = order_[pos].dwId;
    size_t match = npos;
    for (size_t i = 0; i < input.size(); ++i)
      if (!used[i] && input[i]->GetDWord(ItemKey::dwId, 0) == id) {
        match = i;
        break;
      }
    if (match == npos) {
      ++k;
      ++pos;
      continue;
    }
    used[match] = true;
    IKWData* item = input[match];
    CKWComPtr<IKWData> row = TranslateRow(item);
    if (!row) {
      // A record without a row must go, or the later indexes would be one too high. Neither pos
      // nor k moves, since the next record has slid into this place.
      order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(pos));
      continue;
    }
    CKWComPtr<IKWData> entry;
    batch->AddNewData(&entry);
    if (entry) {
      entry->SetDWord("dwId", id);
      entry->SetDWord("dwItemType", item->GetDWord(ItemKey::dwItemType, 0));
      entry->SetDWord("index", k);
      entry->SetData("data", row);
    }
    ++k;
    ++pos;
  }
  TROVARY_LOG(kLogProgress, u"CKWBaseListViewLogic::AddItemDirect!dwSize=%d", static_cast<int>(batch->GetCount()));
  IPWFrame* frame = list_.get();
  frame->BeginUpdate();
  list_->InsertRows(batch);
  // Comes after the insert, because a status can only be refreshed on a row that exists.
  for (const auto& item : input) list_->RefreshRowStatus(item->GetDWord(ItemKey::dwId, 0));
  frame->EndUpdate();
}

// Also trims the caller's array, here down to the known ids, before the control sees it. The rows
// go in one call, so a next row is selected once for the whole batch.
HRESULT CKWBaseListViewLogic::RemoveItems(IKWArray* pIds) {
  if (!pIds) return S_OK;
  for (size_t i = 0; i < pIds->GetCount();) {
    const DWORD id = pIds->GetDWord(i);
    if (!IsKnown(id)) {
      pIds->RemoveAt(i);
      continue;
    }
    items_.erase(id);
    ++i;
  }
  if (!list_ || pIds->GetCount() == 0) return S_OK;
  for (size_t i = 0, n = pIds->GetCount(); i < n; ++i) EraseRecord(pIds->GetDWord(i));
  DWORD next = 0;
  if (SUCCEEDED(list_->RemoveRows(pIds, &next))) SelectItem(next);
  return S_OK;
}

// The order of steps depends on whether the old item is the current one. If it is, the old row
// goes first and the new one is selected explicitly, ignoring the control's suggestion; otherwise
// the new row is added before the old one is removed.
HRESULT CKWBaseListViewLogic::ReplaceItem(DWORD dwOldId, DWORD dwNewId, IKWData* pItem) {
  if (!list_) return E_FAIL;
  DWORD current = kNoItem;
  list_->GetSelectedId(&current);
  IPWFrame* frame = list_.get();
  frame->BeginUpdate();
  if (current == dwOldId) {
    if (IsKnown(dwOldId)) {
      items_.erase(dwOldId);
      EraseRecord(dwOldId);
      DWORD next = 0;
      list_->RemoveRow(dwOldId, &next);
      // The qualified names call this class's versions even if a derived class overrides them.
      CKWBaseListViewLogic::AddItem(dwNewId, pItem);
      CKWBaseListViewLogic::SelectItem(dwNewId);
    }
  } else {
    CKWBaseListViewLogic::AddItem(dwNewId, pItem);
    CKWBaseListViewLogic::RemoveItem(dwOldId);
  }
  frame->EndUpdate();
  return S_OK;
}

// Replaces data and row content but not the position; a change that affects sorting needs Reorder
// afterwards. The new data is already stored when a failed translation returns E_FAIL.
HRESULT CKWBaseListViewLogic::UpdateItem(DWORD dwId, IKWData* pItem) {
  if (!pItem || !list_ || !IsKnown(dwId)) return E_FAIL;
  items_[dwId] = pItem;
  CKWComPtr<IKWData> row = TranslateRow(pItem);
  if (!row) return E_FAIL;
  return list_->UpdateRow(dwId, row);
}

HRESULT CKWBaseListViewLogic::RefreshItemStatus(DWORD dwId) {
  if (!list_) return E_FAIL;
  return list_->RefreshRowStatus(dwId);
}

HRESULT CKWBaseListViewLogic::ContainsItem(DWORD dwId, BOOL* pbContains) {
  // Asks the order records, so an item that was stored without getting a row does not count as
  // contained.
  if (pbContains) *pbContains = PositionOf(dwId) != npos ? TRUE : FALSE;
  return S_OK;
}

HRESULT CKWBaseListViewLogic::SelectItem(DWORD dwId) {
  if (!list_) return E_FAIL;
  list_->SelectRow(dwId);
  return S_OK;
}

HRESULT CKWBaseListViewLogic::SelectPrevItem(DWORD /*dwIgnored*/, DWORD* pdwId) { return SelectNeighbour(true, pdwId); }

HRESULT CKWBaseListViewLogic::SelectNextItem(DWORD /*dwIgnored*/, DWORD* pdwId) { return SelectNeighbour(false, pdwId); }

// Moves from the control's current row; the id passed to the public methods is not used. With 10,
// 20, 30 and 20 current, previous selects 10. At either end, or with no current row, it returns
// S_OK and leaves pdwId unwritten.
HRESULT CKWBaseListViewLogic::SelectNeighbour(bool previous, DWORD* pdwId) {
  if (!list_) return E_FAIL;
  DWORD current = kNoItem;
  list_->GetSelectedId(&current);
  const size_t pos = PositionOf(current);
  if (pos == npos) return S_OK;
  if (previous ? pos == 0 : pos + 1 >= order_.size()) return S_OK;
  const DWORD id = order_[previous ? pos - 1 : pos + 1].dwId;
  if (pdwId) *pdwId = id;
  list_->SelectRow(id);
  return S_OK;
}

size_t CKWBaseListViewLogic::PositionOf(DWORD dwId) const {
  for (size_t i = 0; i < order_.size(); ++i)
    if (order_[i].dwId == dwId) return i;
  return npos;
}

bool CKWBaseListViewLogic::EraseRecord(DWORD dwId) {
  const size_t pos = PositionOf(dwId);
  if (pos == npos) return false;
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(pos));
  return true;
}

// Rebuilds the sort record from the new data and moves the row only if its position changed. If
// the last of three rows now sorts first, it goes from 2 to 0. Callers check beforehand that there
// is data.
void CKWBaseListViewLogic::Reorder(DWORD dwId, IKWData* pItem) {
  const size_t from = PositionOf(dwId);
  if (from == npos) return;
  order_[from] = MakeCollectOrderRecord(pItem);
  // The id is put back in case the data carries another one; the search after the sort relies on
  // it.
  order_[from].dwId = dwId;
  std::stable_sort(order_.begin(), order_.end(), CollectOrderLess());
  const size_t to = PositionOf(dwId);
  if (to != from && list_) list_->MoveRow(dwId, static_cast<DWORD>(to));
}

CKWStringW CKWBaseListViewLogic::UuidOf(DWORD dwId) const {
  auto it = items_.find(dwId);
  return it != items_.end() && it->second ? it->second->GetString(ItemKey::uuidId) : CKWStringW();
}

// Events are addressed by the list's window handle, so without a list nothing is fired.
void CKWBaseListViewLogic::Fire(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  if (!list_) return;
  DWORD hwnd = 0;
  static_cast<IPWFrame*>(list_.get())->GetHWND(&hwnd);
  CKWEventCenter::GetInstance()->Fire(hwnd, eventId, p2, p3, data);
}

void CKWBaseListViewLogic::FireItem(DWORD eventId, DWORD dwId) {
  auto it = items_.find(dwId);
  // Holding a reference and a copy of the uuid keeps both valid even if a subscriber removes the
  // item during the event.
  CKWComPtr<IKWData> data = it != items_.end() ? it->second : nullptr;
  const CKWStringW uuid = UuidOf(dwId);
  Fire(eventId, dwId, uuid.c_str(), data);
}

HRESULT CKWBaseListViewLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* /*p3*/, IKWData* data) {
  // Events about items without a row here are ignored.
  if (PositionOf(p2) == npos) return S_OK;
  // The request kinds differ in what they touch: 5 updates data, row and position; 1 data,
  // position and status; 2 data and row; 3 the data alone.
  switch (eventId) {
    case kUiOpenNewDraft:
      return SelectItem(p2);
    case kUiItemRequestKind5:
      if (FAILED(UpdateItem(p2, data))) return S_OK;
      Reorder(p2, data);
      return S_OK;
    case kUiItemRequestKind1:
      // The re-sorted record must stay where its row is: the row moves with it, as for kind 5.
      if (!IsKnown(p2) || !data) return S_OK;
      items_[p2] = data;
      Reorder(p2, data);
      if (list_) list_->RefreshRowStatus(p2);
      return S_OK;
    case kUiItemRequestKind2:
      return UpdateItem(p2, data);
    case kUiItemRequestKind3:
      if (IsKnown(p2)) items_[p2] = data;
      return S_OK;
    case kUiShowContent: {
      if (!IsKnown(p2) || !list_) return S_OK;
      items_[p2] = data;
      if (!data) return E_FAIL;
      CKWComPtr<IKWData> row = TranslateRow(data);
      if (!row) return E_FAIL;
      // The row is removed and inserted anew because InsertRow takes the item type, which
      // UpdateRow does not. order_ is not changed, so the position read here stays right, and the
      // row must be selected again afterwards.
      const size_t index = PositionOf(p2);
      IPWFrame* frame = list_.get();
      frame->BeginUpdate();
      list_->RemoveRow(p2, nullptr);
      list_->InsertRow(data->GetDWord(ItemKey::dwItemType, 0), p2, row, static_cast<DWORD>(index));
      list_->SelectRow(p2);
      frame->EndUpdate();
      return S_OK;
    }
    default:
      return S_OK;
  }
}

HRESULT CKWBaseListViewLogic::OnRowClicked(PWEventArgs* args) {
  return OnRowClick(args, u"CKWBaseListViewLogic::Event!LClickItem: dwLocalID[%d], strCid[%s]",
                    u"CKWBaseListViewLogic::Event!LClickItemDone: dwLocalID[%d], strCid[%s]");
}

HRESULT CKWBaseListViewLogic::OnRowRightClicked(PWEventArgs* args) {
  return OnRowClick(args, u"CKWBaseListViewLogic::Event!RClickItem: dwLocalID[%d], strCid[%s]",
                    u"CKWBaseListViewLogic::Event!RClickItemDone: dwLocalID[%d], strCid[%s]");
}

HRESULT CKWBaseListViewLogic::OnRowClick(PWEventArgs* args, const char16_t* logBefore, const char16_t* logAfter) {
  const DWORD id = ItemIdOf(args);
  // A click during multiple selection fires no row events and is only reported; a single click on
  // an unknown id is not even reported.
  if (!MultiSelOf(args)) {
    if (!IsKnown(id)) return S_OK;
    // Copied before the first event, so the later log lines still have it if a subscriber removes
    // the item.
    const CKWStringW uuid = UuidOf(id);
    FireItem(kUiRowClickedBefore, id);
    TROVARY_LOG(kLogProgress, logBefore, static_cast<int>(id), uuid.c_str());
    FireItem(kUiRowClickedAfter, id);
    TROVARY_LOG(kLogProgress, logAfter, static_cast<int>(id), uuid.c_str());
  }
  CKWDataReport::GetInstance()->ReportItemClick();
  return S_OK;
}

HRESULT CKWBaseListViewLogic::OnRowDoubleClicked(PWEventArgs* args) {
  const DWORD id = ItemIdOf(args);
  if (IsKnown(id)) FireItem(kUiRowDoubleClicked, id);
  return S_OK;
}

HRESULT CKWBaseListViewLogic::OnStatusIconClicked(PWEventArgs* args) {
  // A missing id becomes kNoItem here, so it is not mistaken for item 0.
  const DWORD id = ItemIdOf(args, kNoItem);
  if (IsKnown(id)) FireItem(kUiStatusIconClicked, id);
  return S_OK;
}

HRESULT CKWBaseListViewLogic::OnCurrentChanged(PWEventArgs* args) {
  if (MultiSelOf(args) || !args || !args->data) return S_OK;
  CKWComPtr<IKWData> change;
  if (FAILED(Util::Data::CreateKWData(&change)) || !change) return S_OK;
  // Only the two ids are passed on, in a tree of their own; an absent one is read as 0.
  change->SetDWord("dwOldItemID", args->data->GetDWord("dwOldItemID", 0));
  change->SetDWord("dwNewItemID", args->data->GetDWord("dwNewItemID", 0));
  Fire(kUiCurrentItemChanged, 0, u"", change);
  return S_OK;
}

HRESULT CKWBaseListViewLogic::OnClickOutsideRows(PWEventArgs* /*args*/) {
  // The event concerns the row that is current, as the click itself hit none.
  DWORD current = kNoItem;
  if (list_ && SUCCEEDED(list_->GetSelectedId(&current)) && IsKnown(current)) FireItem(kUiClickOutsideRows, current);
  return S_OK;
}

HRESULT CKWBaseListViewLogic::OnEnterOnRow(PWEventArgs* args) {
  const DWORD id = ItemIdOf(args);
  if (IsKnown(id)) FireItem(kUiEnterOnRow, id);
  return S_OK;
}

HRESULT CKWBaseListViewLogic::OnMoreClicked(PWEventArgs* /*args*/) {
  TROVARY_LOG(kLogProgress, u"CKWBaseListViewLogic::Event!ClickMoreBtn");
  Fire(kUiMoreButtonClicked, 0, u"", nullptr);
  return S_OK;
}

HRESULT CKWBaseListViewLogic::OnSelectionRefused(PWEventArgs* /*args*/) {
  Fire(kUiListElementEvent, 0, u"", nullptr);
  return S_OK;
}

HRESULT CKWBaseListViewLogic::OnAtBottom(PWEventArgs* args) {
  if (!args || !args->data) return S_OK;
  TROVARY_LOG(kLogProgress, u"CKWBaseListViewLogic::Event!TYE_ScrollToBottom");
  Fire(kUiListScrolledToEnd, 0, u"", nullptr);
  return S_OK;
}

HRESULT CKWBaseListViewLogic::OnArrowKey(PWEventArgs* args) {
  DWORD id = 0;
  // Without the flag, or without data, the selection moves to the next row.
  if (args && args->data && args->data->GetBool("bMoveToPreItem"))
    SelectPrevItem(0, &id);
  else
    SelectNextItem(0, &id);
  return S_OK;
}
