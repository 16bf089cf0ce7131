// The widget operations of the element object and what widgets do with input by themselves.
#include <algorithm>

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWGive.h"
#include "client/pw/PWEventIds.h"

// As a user's click does, a left click reaches every panel that holds the clicked element (the
// element itself included) as the mouse message of a left click, innermost panel first, after
// the element's own answer to the click.
void CPWElement::RaiseClickOnPanels(PWPoint pt) {
  // The panels and their points are gathered before any message is raised, because a handler may
  // move or remove elements. The references keep the panels alive until their turn.
  std::vector<std::pair<CKWComPtr<IPWFrame>, PWPoint>> panels;
  for (CPWElement* p = this; p; p = p->parent_) {
    if (p->kind_ == kPWKindPanel) panels.emplace_back(p->OuterFrame(), pt);
    // Adding the element's corner turns the point into its parent's coordinates, so a panel must
    // be recorded before this step. A click at (3, 4) in a button placed at (10, 20) reaches the
    // panel around it as (13, 24).
    pt.x += p->rect_.left;
    pt.y += p->rect_.top;
  }
  for (auto& [panel, at] : panels) {
    PWEventArgs message;
    message.id = kPWMsgLeftClick;
    message.pt = at;
    panel->RaiseEvent(&message);
  }
}

void CPWElement::DefaultAction(PWEventArgs* args) {
  switch (kind_) {
    case kPWKindRichEdit:
      RichDefaultAction(args);
      break;
    case kPWKindButton:
      // A button inside a selection group selects itself there by its position among the group's
      // children.
      if (args->id == kPWEventClick && parent_ && parent_->kind_ == kPWKindSelectGroup)
        parent_->SelectIndex(static_cast<DWORD>(parent_->IndexOf(this)));
      break;
    case kPWKindEdit:
      // A read-only edit leaves all the keys below unhandled, select-all included.
      if (readOnly_) break;
      if (args->id == kPWEventChar && args->text) {
        ReplaceSel(args->text);
        args->handled = TRUE;
      } else if (args->id == kPWEventKeyDown && args->key == kPWKeyBack) {
        // With no selection, the character before the caret is selected first and then replaced by
        // nothing: in "abc" with the caret at 3 the range becomes 2 to 3 and "ab" remains. At
        // position 0 there is nothing to widen.
        if (selStart_ == selEnd_ && selStart_ > 0) --selStart_;
        ReplaceSel(u"");
        args->handled = TRUE;
      } else if (args->id == kPWEventKeyDown && args->key == kPWKeyA && (args->modifiers & kPWModCtrl)) {
        SetSel(0, -1);
        args->handled = TRUE;
      }
      break;
    case kPWKindScrollView:
      if (args->id == kPWEventWheel && args->wheel) {
        // A positive wheel value scrolls up. Dividing first counts whole notches only: 240 moves
        // by 2 * 48 = 96 pixels, while 60 moves by none and is still marked as handled.
        SetScrollPos(scrollPos_ - args->wheel / kPWWheelDelta * kPWWheelStep);
        args->handled = TRUE;
      }
      break;
    default:
      break;
  }
  // Runs for every kind handled here and after the switch, so a panel that hears of a click on a
  // group's button already finds the new selection.
  if (args->id == kPWEventClick) RaiseClickOnPanels(args->pt);
}

HRESULT CPWElement::SetBorderColor(DWORD argb) {
  borderColor_ = argb;
  return S_OK;
}
HRESULT CPWElement::GetBorderColor(DWORD* argb) {
  return PWGive(argb, borderColor_);
}
HRESULT CPWElement::SetStaticText(const char16_t* text) { return SetText(text); }
HRESULT CPWElement::GetStaticText(CKWStringW* text) { return GetText(text); }
HRESULT CPWElement::SetImage(const char16_t* picture) {
  image_ = picture ? picture : u"";
  return S_OK;
}
HRESULT CPWElement::GetImage(CKWStringW* picture) { return PWGive(picture, image_); }
HRESULT CPWElement::SetCaption(const char16_t* text) { return SetText(text); }
HRESULT CPWElement::GetCaption(CKWStringW* text) { return GetText(text); }
HRESULT CPWElement::SetChecked(BOOL checked) {
  // Any non-zero value is stored as TRUE, so readers may compare with TRUE.
  checked_ = checked ? TRUE : FALSE;
  return S_OK;
}
HRESULT CPWElement::GetChecked(BOOL* checked) {
  return PWGive(checked, checked_);
}
HRESULT CPWElement::SetRange(DWORD range) {
  range_ = range;
  // The position never exceeds the range: a position of 80 drops to 50 when the range becomes 50,
  // and raising the range later does not bring it back.
  pos_ = std::min(pos_, range_);
  return S_OK;
}
HRESULT CPWElement::GetRange(DWORD* range) {
  return PWGive(range, range_);
}
HRESULT CPWElement::SetProgressPos(DWORD pos) {
  // Cut to the range in force now, so a larger range has to be set before the position that needs
  // it.
  pos_ = std::min(pos, range_);
  return S_OK;
}
HRESULT CPWElement::GetProgressPos(DWORD* pos) {
  return PWGive(pos, pos_);
}

// ---- edit ----
HRESULT CPWElement::SetEditText(const char16_t* text) {
  std::u16string t = text ? text : u"";
  // A limit of 0 means no limit. Otherwise the text is cut, not refused, and the limit counts
  // char16_t units.
  if (limit_ && t.size() > limit_) t.resize(limit_);
  text_ = t;
  selStart_ = selEnd_ = static_cast<int32_t>(text_.size());
  RaiseSimple(kPWEventTextChanged, 0);
  return S_OK;
}
HRESULT CPWElement::GetEditText(CKWStringW* text) { return PWGive(text, text_); }
HRESULT CPWElement::SetReadOnly(BOOL readOnly) {
  readOnly_ = readOnly ? TRUE : FALSE;
  return S_OK;
}
HRESULT CPWElement::GetReadOnly(BOOL* readOnly) {
  return PWGive(readOnly, readOnly_);
}
HRESULT CPWElement::SetLimitText(DWORD limit) {
  // Text already present is not cut; the limit takes effect at the next SetEditText or ReplaceSel.
  limit_ = limit;
  return S_OK;
}
HRESULT CPWElement::SetSel(int32_t start, int32_t end) {
  // A rich edit is measured by RichLength, since its length is not taken from text_.
  const int32_t n = kind_ == kPWKindRichEdit ? RichLength() : static_cast<int32_t>(text_.size());
  // A negative or too large end means the end of the text, and start is then held between 0 and
  // end. With five characters, (0, -1) and (-1, -1) both select 0 to 5, and (9, 3) becomes an
  // empty selection at 3.
  if (end < 0 || end > n) end = n;
  start = std::clamp(start, 0, end);
  selStart_ = start;
  selEnd_ = end;
  return S_OK;
}
HRESULT CPWElement::GetSel(int32_t* start, int32_t* end) {
  if (!start || !end) return E_POINTER;
  *start = selStart_;
  *end = selEnd_;
  return S_OK;
}
HRESULT CPWElement::ReplaceSel(const char16_t* text) {
  std::u16string insert = text ? text : u"";
  const size_t n = text_.size();
  // The stored selection is checked against the present length again, so one left from a longer
  // text cannot reach past the end.
  size_t start = std::min<size_t>(static_cast<size_t>(std::max(0, selStart_)), n);
  size_t end = std::clamp<size_t>(static_cast<size_t>(std::max(0, selEnd_)), start, n);
  // The selected part makes room for the insertion. With a limit of 10, 8 characters and 3 of them
  // selected, 5 remain and 5 may be inserted. If the rest already fills the limit, room is 0 and
  // only the deletion happens; the comparison also keeps the unsigned subtraction from wrapping.
  size_t room = limit_ ? (limit_ > n - (end - start) ? limit_ - (n - (end - start)) : 0) : insert.size();
  if (insert.size() > room) insert.resize(room);
  text_.replace(start, end - start, insert);
  // The caret ends up behind what was really inserted, after any cut.
  selStart_ = selEnd_ = static_cast<int32_t>(start + insert.size());
  RaiseSimple(kPWEventTextChanged, 0);
  return S_OK;
}

// ---- scrolling ----
HRESULT CPWElement::GetScrollRange(int32_t* range) {
  if (!range) return E_POINTER;
  // The range is what the lowest visible child, with its margin and the padding, reaches beyond
  // the view: a bottom of 300, margin 10, padding 5 and height 200 give 115. Content that fits
  // gives 0.
  int32_t bottom = 0;
  for (const Child& c : children_)
    if (!c.core->hidden_) bottom = std::max(bottom, c.core->rect_.bottom + c.core->margins_.bottom);
  *range = std::max(0, bottom + paddings_.bottom - rect_.Height());
  return S_OK;
}
HRESULT CPWElement::SetScrollPos(int32_t pos) {
  int32_t range = 0;
  // Measured anew on each call, so the position is limited by the children as they are laid out
  // now.
  GetScrollRange(&range);
  pos = std::clamp(pos, 0, range);
  if (pos == scrollPos_) return S_FALSE;
  // Stored before the event, so a handler that asks for the position gets the new one. An
  // unchanged position returned above without an event.
  scrollPos_ = pos;
  RaiseSimple(kPWEventScroll, static_cast<DWORD>(pos));
  return S_OK;
}
HRESULT CPWElement::GetScrollPos(int32_t* pos) {
  return PWGive(pos, scrollPos_);
}
HRESULT CPWElement::SetBarRange(int32_t range) {
  // A negative range counts as 0. The position is pulled down with the range, and unlike
  // SetScrollPos the bar methods raise no event.
  barRange_ = std::max(0, range);
  barPos_ = std::min(barPos_, barRange_);
  return S_OK;
}
HRESULT CPWElement::SetBarPos(int32_t pos) {
  barPos_ = std::clamp(pos, 0, barRange_);
  return S_OK;
}
HRESULT CPWElement::GetBarPos(int32_t* pos) {
  return PWGive(pos, barPos_);
}

// ---- selection group ----
HRESULT CPWElement::SelectIndex(DWORD index) {
  if (index >= children_.size()) return E_INVALIDARG;
  // Selecting the current index again raises no event, so a repeated click on the same button
  // stays silent.
  if (selectedIndex_ == static_cast<int32_t>(index)) return S_FALSE;
  selectedIndex_ = static_cast<int32_t>(index);
  // Exactly one child is left checked, and this is complete before the event lets handlers look at
  // the group.
  for (size_t i = 0; i < children_.size(); ++i) children_[i].core->checked_ = i == index ? TRUE : FALSE;
  RaiseSimple(kPWEventSelChanged, index);
  return S_OK;
}
HRESULT CPWElement::GetSelectedIndex(DWORD* index) {
  if (!index) return E_POINTER;
  // A negative index stands for no selection, which is reported as a failure with the output
  // untouched.
  if (selectedIndex_ < 0) return E_FAIL;
  *index = static_cast<DWORD>(selectedIndex_);
  return S_OK;
}

// ---- popup list ----
HRESULT CPWElement::AddListItem(const char16_t* text, DWORD data) {
  listItems_.emplace_back(text ? text : u"", data);
  return S_OK;
}
HRESULT CPWElement::ClearList() {
  listItems_.clear();
  // An index into the old entries would point at an unrelated one once the list is filled again.
  chosenIndex_ = -1;
  return S_OK;
}
HRESULT CPWElement::GetListCount(DWORD* count) {
  return PWGive(count, static_cast<DWORD>(listItems_.size()));
}
HRESULT CPWElement::GetListItem(DWORD index, CKWStringW* text, DWORD* data) {
  if (index >= listItems_.size()) return E_INVALIDARG;
  // Either output may be null when the caller wants only the other.
  if (text) *text = CKWStringW(listItems_[index].first);
  if (data) *data = listItems_[index].second;
  return S_OK;
}
HRESULT CPWElement::ChooseListItem(DWORD index) {
  if (index >= listItems_.size()) return E_INVALIDARG;
  // Unlike SelectIndex, choosing the same entry again raises the event again. The index is stored
  // first, so handlers can read it.
  chosenIndex_ = static_cast<int32_t>(index);
  PWEventArgs args;
  args.id = kPWEventListItemChosen;
  args.param = index;
  return RaiseEvent(&args);
}
HRESULT CPWElement::GetChosenIndex(int32_t* index) {
  return PWGive(index, chosenIndex_);
}

// ---- tree ----
HRESULT CPWElement::InsertTreeItem(DWORD parent, const char16_t* text, DWORD data, DWORD* item) {
  if (!item) return E_POINTER;
  if (parent != kPWTreeRoot && !treeNodes_.count(parent)) return E_INVALIDARG;
  // Handles come from a counter that DeleteTreeItem leaves alone, so the handle of a deleted entry
  // is not given to a new one.
  DWORD h = nextTreeItem_++;
  treeNodes_[h] = TreeNode{parent, text ? text : u"", data, false};
  *item = h;
  return S_OK;
}
HRESULT CPWElement::DeleteTreeItem(DWORD item) {
  if (!treeNodes_.count(item)) return E_INVALIDARG;
  // The list grows while it is walked, which collects the whole subtree: if 2 lies under 1 and 3
  // under 2, it goes from {1} to {1, 2} to {1, 2, 3}. The outer loop uses an index because
  // push_back may move the elements, and erasing waits until the map is no longer being walked.
  std::vector<DWORD> doomed{item};
  for (size_t i = 0; i < doomed.size(); ++i)
    for (auto& [h, node] : treeNodes_)
      if (node.parent == doomed[i]) doomed.push_back(h);
  for (DWORD h : doomed) {
    treeNodes_.erase(h);
    // A selection inside the deleted subtree is cleared without a selection event.
    if (selectedTreeItem_ == h) selectedTreeItem_ = 0;
  }
  return S_OK;
}
HRESULT CPWElement::SetTreeItemText(DWORD item, const char16_t* text) {
  auto it = treeNodes_.find(item);
  if (it == treeNodes_.end()) return E_INVALIDARG;
  it->second.text = text ? text : u"";
  return S_OK;
}
HRESULT CPWElement::GetTreeItemText(DWORD item, CKWStringW* text) {
  auto it = treeNodes_.find(item);
  if (it == treeNodes_.end()) return E_INVALIDARG;
  return PWGive(text, it->second.text);
}
HRESULT CPWElement::GetTreeItemData(DWORD item, DWORD* data) {
  if (!data) return E_POINTER;
  auto it = treeNodes_.find(item);
  if (it == treeNodes_.end()) return E_INVALIDARG;
  *data = it->second.data;
  return S_OK;
}
HRESULT CPWElement::GetTreeChildren(DWORD item, IKWArray** children) {
  if (!children) return E_POINTER;
  // The root has no node of its own, so it is let through by name; its children are the top-level
  // entries.
  if (item != kPWTreeRoot && !treeNodes_.count(item)) return E_INVALIDARG;
  CKWComPtr<IKWArray> list;
  HRESULT hr = Util::Data::CreateKWArray(&list);
  if (FAILED(hr)) return hr;
  // The map is walked by rising handle, so children come out in the order they were inserted.
  for (auto& [h, node] : treeNodes_)
    if (node.parent == item) list->AddDWord(h);
  *children = list.Detach();
  return S_OK;
}
HRESULT CPWElement::SelectTreeItem(DWORD item) {
  // Item 0 passes without a lookup and clears the selection; the event then carries 0.
  if (item != 0 && !treeNodes_.count(item)) return E_INVALIDARG;
  if (selectedTreeItem_ == item) return S_FALSE;
  selectedTreeItem_ = item;
  PWEventArgs args;
  args.id = kPWEventTreeSelChanged;
  args.param = item;
  return RaiseEvent(&args);
}
HRESULT CPWElement::GetSelectedTreeItem(DWORD* item) {
  return PWGive(item, selectedTreeItem_);
}
HRESULT CPWElement::ExpandTreeItem(DWORD item, BOOL expand) {
  auto it = treeNodes_.find(item);
  if (it == treeNodes_.end()) return E_INVALIDARG;
  // The event follows even if the entry was already in the wanted state, so handlers may hear the
  // same state twice.
  it->second.expanded = expand != FALSE;
  return RaiseSimple(kPWEventTreeExpand, item);
}
HRESULT CPWElement::IsTreeItemExpanded(DWORD item, BOOL* expanded) {
  if (!expanded) return E_POINTER;
  auto it = treeNodes_.find(item);
  if (it == treeNodes_.end()) return E_INVALIDARG;
  *expanded = it->second.expanded ? TRUE : FALSE;
  return S_OK;
}

// ---- web view ----
HRESULT CPWElement::Navigate(const char16_t* url) {
  if (!url) return E_INVALIDARG;
  url_ = url;
  if (page_) page_->OnNavigate(url);
  return RaiseSimple(kPWEventNavigated, 0);
}
HRESULT CPWElement::GetUrl(CKWStringW* url) { return PWGive(url, url_); }
HRESULT CPWElement::GetOrigin(CKWStringW* origin) {
  if (!origin) return E_POINTER;
  size_t scheme = url_.find(u"://");
  if (scheme == std::u16string::npos) {
    *origin = CKWStringW();
    return S_FALSE;
  }
  // The delimiter itself is left out, and an address that has none behind the scheme is returned
  // whole.
  size_t end = url_.find_first_of(u"/?#", scheme + 3);
  *origin = CKWStringW(url_.substr(0, end));
  return S_OK;
}
HRESULT CPWElement::CallScript(const char16_t* function, IKWData* args, IKWData** result) {
  if (!function) return E_INVALIDARG;
  if (!page_) return E_FAIL;
  // Holds the page for the length of the call, in case the script call sets another one through
  // SetPage.
  CKWComPtr<IPWWebPage> page = page_;
  return page->OnScriptCall(function, args, result);
}
HRESULT CPWElement::SetExternal(IPWWebExternal* external) {
  external_ = external;
  return S_OK;
}
HRESULT CPWElement::SetPage(IPWWebPage* page) {
  // Only stores the page; unlike CPWWebView::SetPage it does not notify a page site.
  page_ = page;
  return S_OK;
}
HRESULT CPWElement::CallExternal(const char16_t* function, IKWData* args, IKWData** result) {
  if (!function) return E_INVALIDARG;
  if (!external_) return E_FAIL;
  // Keeps the receiver alive if it replaces itself through SetExternal during the call.
  CKWComPtr<IPWWebExternal> external = external_;
  return external->OnPageCall(function, args, result);
}
