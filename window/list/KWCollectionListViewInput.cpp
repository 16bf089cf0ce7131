// The item list's input: mouse, keys, wheel and drags of rows, and the selection they make.
#include <algorithm>

#include "client/pw/PWDragDrop.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "window/dragdrop/CollectDragPrepare.h"
#include "window/list/KWCollectionListView.h"
#include "window/list/ListCtrlEvents.h"
#include "window/list/ListShiftSelection.h"

namespace {

constexpr DWORD kKeyEnter = 13;
constexpr DWORD kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  return data;
}

}  // namespace

// Calls the base class's OnEvent directly, because this class's own override would swallow ids up
// to kListCtrlLastEvent as framework events. The local pointer holds a reference, so the control
// outlives a subscriber that releases it.
void CKWCollectionListView::FireOwn(DWORD id, IKWData* data) {
  PWEventArgs own;
  own.id = id;
  own.data = data;
  CKWComPtr<IPWElement> me(static_cast<IPWElement*>(this));
  CKWControlBase::OnEvent(me, &own);
}

void CKWCollectionListView::FireAtEnd(DWORD id) { FireOwn(id, NewTree()); }

// Reads id, type and folder from the row object, not from the list's record. With a null position
// nX and nY are left out, as for mouse leave and Enter. bMultiSel is present only when the caller
// asks for it and multi-select is enabled, so a missing value is not the same as false.
void CKWCollectionListView::FireRowEvent(DWORD id, const CollectionListRow& r, const PWEventArgs* at, bool multi) {
  CKWComPtr<IKWData> data = NewTree();
  if (at) {
    data->SetInt("nX", at->pt.x);
    data->SetInt("nY", at->pt.y);
  }
  DWORD value = 0;
  r.row->GetItemId(&value);
  data->SetDWord("dwItemID", value);
  value = 0;
  r.row->GetItemType(&value);
  data->SetDWord("dwItemType", value);
  value = 0;
  r.row->GetFolderId(&value);
  data->SetDWord("dwFolderID", value);
  if (multi && multiEnabled_) data->SetBool("bMultiSel", multiMode_ != FALSE);
  FireOwn(id, data);
}

void CKWCollectionListView::FireCurrentChanged(DWORD oldId, DWORD newId, bool multi) {
  CKWComPtr<IKWData> data = NewTree();
  data->SetDWord("dwOldItemID", oldId);
  data->SetDWord("dwNewItemID", newId);
  if (multi && multiEnabled_) data->SetBool("bMultiSel", multiMode_ != FALSE);
  FireOwn(kListCtrlCurrentChanged, data);
}

bool CKWCollectionListView::InSelection(DWORD id) const {
  return std::find(selection_.begin(), selection_.end(), id) != selection_.end();
}

void CKWCollectionListView::EndMultiMode() {
  FireOwn(kListCtrlMultiSelEnded, nullptr);
  multiMode_ = FALSE;
}

// Has to run before selection_ is replaced, since the rows to reset are found through the old ids.
void CKWCollectionListView::ShowAllUnselected() {
  // Only the selected rows and the current one can be shown pressed.
  for (DWORD id : selection_)
    if (CollectionListRow* r = RowOf(id)) r->row->SetState(kRowStateNormal);
  if (CollectionListRow* r = RowOf(CurrentId())) r->row->SetState(kRowStateNormal);
}

// Presses the selected rows that are in the normal state and leaves those in another state alone.
// The clicked row goes back to normal when it is not in the selection, as after a Ctrl click that
// took it out or a click that was refused.
void CKWCollectionListView::ShowSelectionStates(DWORD clicked) {
  for (DWORD id : selection_) {
    CollectionListRow* r = RowOf(id);
    BYTE state = 0;
    if (r && SUCCEEDED(r->row->GetState(&state)) && state == kRowStateNormal) r->row->SetState(kRowStatePressed);
  }
  if (!InSelection(clicked))
    if (CollectionListRow* r = RowOf(clicked)) r->row->SetState(kRowStateNormal);
}

// Climbs from the sender through its parents, comparing IPWElement pointers because byElement_ is
// keyed by them. Null means that the sender lies in no row, which is how OnEvent tells footer
// clicks and clicks outside the rows.
CKWCollectionListView::CollectionListRow* CKWCollectionListView::RowOfSender(IPWElement* sender) {
  CKWComPtr<IPWFrame> at = CKWComPtr<IPWElement>(sender).As<IPWFrame>();
  IPWElement* me = static_cast<IPWElement*>(this);
  while (at) {
    CKWComPtr<IPWElement> identity = at.As<IPWElement>();
    if (identity.get() == me) return nullptr;
    auto it = byElement_.find(identity.get());
    if (it != byElement_.end()) return RowOf(it->second);
    CKWComPtr<IPWFrame> parent;
    if (FAILED(at->GetParent(&parent))) break;
    at = parent;
  }
  return nullptr;
}

HRESULT CKWCollectionListView::OnEvent(IPWElement* sender, PWEventArgs* args) {
  if (!args) return E_POINTER;
  CKWComPtr<IPWElement> me(static_cast<IPWElement*>(this));
  const bool own = sender == me.get();
  if (own && args->id == kPWEventPaint) FillVisibleRows();
  if (own && args->id == kPWEventExtentChanged) layoutFlag_ = true;
  if (args->id == kPWEventWheel) OnWheel(args);
  CollectionListRow* row = own ? nullptr : RowOfSender(sender);
  // True comes back for the Enter key alone; the other row events still go on to the base class
  // after the control has fired its own.
  if (row && HandleRowEvent(row, sender, args)) return S_OK;
  if (!row && args->id == kPWEventClick && !own) {
    FireOwn(footer_.IsFooterButton(sender) ? kListCtrlMoreClicked : kListCtrlClickOutsideRows, nullptr);
  }
  // The control's own events share numbers with the framework's: the framework's events of the
  // control itself do not go to the subscribers of its own.
  if (own && args->id <= kListCtrlLastEvent) return S_OK;
  return CKWControlBase::OnEvent(sender, args);
}

bool CKWCollectionListView::HandleRowEvent(CollectionListRow* row, IPWElement* sender, PWEventArgs* args) {
  // RowOfSender also maps elements inside a row to that row. Enter and leave are reported for the
  // row element itself, so that moving between its children does not look like leaving the row.
  const bool onRowItself = CKWComPtr<IPWElement>(sender).get() == row->row.As<IPWElement>().get();
  switch (args->id) {
    case kPWEventMouseMove: {
      BOOL hit = FALSE;
      PWPoint pt = Util::PW::GetCursorPos();
      Util::PW::ScreenPoint2ClientPoint(row->row, &pt);
      row->row->HitTestStatusIcon(pt, &hit);
      Util::PW::SetCursorByName(hit ? u"hand" : u"arrow");
      FireRowEvent(kListCtrlMouseMoveOnRow, *row, args, false);
      return false;
    }
    case kPWEventMouseEnter:
      if (onRowItself) FireRowEvent(kListCtrlMouseEnterRow, *row, args, false);
      return false;
    case kPWEventMouseLeave:
      if (onRowItself) FireRowEvent(kListCtrlMouseLeaveRow, *row, nullptr, false);
      return false;
    case kPWEventClick: OnLeftClick(row, args); return false;
    case kPWEventRightClick: OnRightClick(row, args); return false;
    case kPWEventDoubleClick: OnDoubleClick(row, args); return false;
    case kPWEventDragBegin: OnDragBegin(row, args); return false;
    case kPWEventKeyDown:
      if (args->key == kKeyEnter) {
        FireRowEvent(kListCtrlEnterOnRow, *row, nullptr, false);
        args->handled = TRUE;
        return true;
      }
      // The four codes are consecutive: Left (37) and Up (38) set bMoveToPreItem to true, Right
      // (39) and Down (40) to false.
      if (args->key >= kKeyLeft && args->key <= kKeyDown) {
        CKWComPtr<IKWData> data = NewTree();
        data->SetBool("bMoveToPreItem", args->key == kKeyLeft || args->key == kKeyUp);
        FireOwn(kListCtrlArrowKey, data);
      }
      return false;
    default: return false;
  }
}

void CKWCollectionListView::OnWheel(PWEventArgs* args) {
  CKWComPtr<IPWScrollBar> bar = scrollBar_.As<IPWScrollBar>();
  if (!bar) return;
  int32_t minimum = 0, maximum = 0, page = 0, pos = 0;
  bar->GetBarInfo(&minimum, &maximum, &page);
  bar->GetBarPos(&pos);
  // Fires for a turn at an end that is already reached. With a maximum of 1000 and a page of 400,
  // a wheel value below 1 at position 600 reports the bottom, since 600 + 400 >= 1000; at 599 it
  // reports nothing.
  if (args->wheel < 1 && pos + page >= maximum) {
    FireAtEnd(kListCtrlAtBottom);
  } else if (args->wheel >= 1 && pos <= minimum) {
    FireAtEnd(kListCtrlAtTop);
  }
}

// Changes selection_ first, then announces the new current row, then updates the current row and
// the row states, and reports the click last. A click on the status icon returns early and touches
// neither the selection nor the current row.
void CKWCollectionListView::OnLeftClick(CollectionListRow* row, PWEventArgs* args) {
  BOOL onIcon = FALSE;
  row->row->HitTestStatusIcon(args->pt, &onIcon);
  if (onIcon) {
    FireRowEvent(kListCtrlStatusIconClicked, *row, args, false);
    return;
  }
  const DWORD id = row->id;
  const bool ctrl = (args->modifiers & kPWModCtrl) != 0;
  const bool shift = (args->modifiers & kPWModShift) != 0;
  const std::vector<DWORD> before = selection_;
  bool refused = false;
  if (multiEnabled_) {
    if (!ctrl && !shift) {
      if (multiMode_) EndMultiMode();
      ShowAllUnselected();
      selection_.assign(1, id);
    } else {
      if (!multiMode_) {
        FireOwn(kListCtrlMultiSelBegan, nullptr);
        multiMode_ = TRUE;
      }
      if (ctrl && !shift) {
        if (!InSelection(id)) {
          // With limit_ 3 and three rows selected, 3 + 1 <= 3 fails: the click is refused and
          // selection_ stays as it was.
          if (selection_.size() + 1 <= limit_) selection_.push_back(id);
          else refused = true;
        } else if (selection_.size() > 1) {
          // The last selected row is not taken out, so a Ctrl click cannot empty the selection.
          std::erase(selection_, id);
        }
      } else {
        // Shift, with or without Ctrl, works on display positions instead of ids. The anchor is
        // the current row, or the clicked row when there is no current one. The result replaces
        // selection_ as a whole or, when it is larger than limit_, not at all.
        std::vector<size_t> positions;
        for (DWORD s : selection_) positions.push_back(PositionOf(s));
        bool hasCurrent = false;
        const DWORD current = CurrentId(&hasCurrent);
        const size_t a = hasCurrent ? PositionOf(current) : PositionOf(id);
        std::vector<size_t> picked = ShiftSelection(positions, a, PositionOf(id));
        if (picked.size() > limit_) {
          refused = true;
        } else {
          selection_.clear();
          for (size_t p : picked)
            if (p < order_.size()) selection_.push_back(order_[p]->id);
        }
      }
      if (refused) FireOwn(kListCtrlSelectionRefused, nullptr);
    }
  }
  const DWORD old = CurrentId();
  if (old != id) FireCurrentChanged(old, id, true);
  if (!refused) {
    // Outside multi mode the former row is reset here. In multi mode it may still be selected, so
    // the comparison with the earlier selection below decides.
    if (!multiMode_)
      if (CollectionListRow* prev = RowOf(old); prev && prev != row) prev->row->SetState(kRowStateNormal);
    SetCurrent(row);
    row->row->SetState(kRowStatePressed);
  }
  if (multiEnabled_ && multiMode_) {
    // Rows the click took out of the selection are shown normal again.
    for (DWORD gone : before)
      if (!InSelection(gone))
        if (CollectionListRow* r = RowOf(gone)) r->row->SetState(kRowStateNormal);
    ShowSelectionStates(id);
  }
  FireRowEvent(kListCtrlRowClicked, *row, args, true);
}

void CKWCollectionListView::OnRightClick(CollectionListRow* row, PWEventArgs* args) {
  const DWORD old = CurrentId();
  if (old != row->id) FireCurrentChanged(old, row->id, true);
  // A right click inside a multi-selection keeps that selection; otherwise the clicked row becomes
  // the whole selection.
  if (!(multiMode_ && InSelection(row->id))) {
    SetCurrent(row);
    selection_.assign(1, row->id);
  }
  FireRowEvent(kListCtrlRowRightClicked, *row, args, true);
}

void CKWCollectionListView::OnDoubleClick(CollectionListRow* row, PWEventArgs* args) {
  if (multiEnabled_ && selection_.size() > 1) {
    ShowAllUnselected();
    selection_.assign(1, row->id);
    SetCurrent(row);
  }
  FireRowEvent(kListCtrlRowDoubleClicked, *row, args, false);
}

// Dragging a row outside the selection first makes it current as a plain click would, with the
// same events. A row inside the selection changes nothing, and the drag carries the ids of the
// whole selection.
void CKWCollectionListView::OnDragBegin(CollectionListRow* row, PWEventArgs* args) {
  if (!InSelection(row->id)) {
    if (multiEnabled_) {
      if (multiMode_) EndMultiMode();
      ShowAllUnselected();
      selection_.assign(1, row->id);
    }
    const DWORD old = CurrentId();
    if (old != row->id) FireCurrentChanged(old, row->id, true);
    SetCurrent(row);
    if (multiMode_) ShowSelectionStates(row->id);
    FireRowEvent(kListCtrlRowClicked, *row, args, true);
  }
  if (selection_.empty() || !args->drag) return;
  const std::vector<unsigned char> buffer = BuildCollectDragBuffer(selection_);
  PrepareCollectDrag(&args->drag->source, &args->drag->data, static_cast<DWORD>(buffer.size()), buffer.data());
}
