/*
 * Keeps a tree of entries in a map by handle, each node holding its parent's handle and its
 * children's, with the top-level handles in roots_. No row positions are stored: VisibleItems
 * walks the expanded nodes, and an entry's place in that list gives its row for hit tests,
 * rectangles and painting. PrepareEvent puts the entry under the mouse into an event, and
 * DefaultAction selects or folds it. Handlers of raised events may change the tree, so code must
 * look nodes up again after raising one.
 */
#include "client/pw/PWTreeCtrl.h"

#include <algorithm>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWGive.h"

HRESULT CPWTreeCtrl::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWTreeCtrl)) return PWGiveInterface<IPWTreeCtrl>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}

// The result points at the tree's own list, so edits through it change the tree. An unknown handle
// gives null.
std::vector<DWORD>* CPWTreeCtrl::ChildrenOf(DWORD item) {
  if (item == kPWTreeRoot) return &roots_;
  auto it = nodes_.find(item);
  return it == nodes_.end() ? nullptr : &it->second.children;
}

HRESULT CPWTreeCtrl::InsertTreeItem(DWORD parent, const char16_t* text, DWORD data, DWORD* item) {
  return InsertTreeItemAfter(parent, kPWTreeLast, text, data, item);
}

HRESULT CPWTreeCtrl::InsertTreeItemAfter(DWORD parent, DWORD after, const char16_t* text, DWORD data,
                                         DWORD* item) {
  if (!item) return E_POINTER;
  std::vector<DWORD>* siblings = ChildrenOf(parent);
  if (!siblings) return E_INVALIDARG;
  auto at = siblings->end();
  if (after == kPWTreeFirst) {
    at = siblings->begin();
  } else if (after != kPWTreeLast) {
    // The entry to insert after must be a child of this very parent; one from elsewhere in the
    // tree is refused.
    auto found = std::find(siblings->begin(), siblings->end(), after);
    if (found == siblings->end()) return E_INVALIDARG;
    at = found + 1;
  }
  // Handles come from a counter and deletion gives none back, so the handle of a deleted entry
  // does not pass to the next one inserted.
  const DWORD h = nextItem_++;
  // With children a and b and an insert after a, at points to b and the list becomes a, h, b.
  siblings->insert(at, h);
  Node node;
  node.parent = parent;
  node.text = text ? text : u"";
  node.data = data;
  nodes_[h] = std::move(node);
  *item = h;
  return S_OK;
}

HRESULT CPWTreeCtrl::DeleteTreeItem(DWORD item) {
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  // Unlinked first, while the node that names the parent still exists.
  std::erase(*ChildrenOf(it->second.parent), item);
  std::vector<DWORD> doomed{item};
  // Collects the whole subtree before erasing, because the lists of children go away with their
  // nodes. doomed grows during the loop, so it is walked by index; an iterator would be
  // invalidated by push_back.
  for (size_t i = 0; i < doomed.size(); ++i)
    for (DWORD c : nodes_[doomed[i]].children) doomed.push_back(c);
  for (DWORD h : doomed) {
    nodes_.erase(h);
    // Deleting the selected entry clears the selection without raising a selection event.
    if (selected_ == h) selected_ = 0;
  }
  return S_OK;
}

HRESULT CPWTreeCtrl::SetTreeItemText(DWORD item, const char16_t* text) {
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  it->second.text = text ? text : u"";
  return S_OK;
}
HRESULT CPWTreeCtrl::GetTreeItemText(DWORD item, CKWStringW* text) {
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  return PWGive(text, it->second.text);
}
HRESULT CPWTreeCtrl::GetTreeItemData(DWORD item, DWORD* data) {
  if (!data) return E_POINTER;
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  *data = it->second.data;
  return S_OK;
}
HRESULT CPWTreeCtrl::GetTreeChildren(DWORD item, IKWArray** children) {
  if (!children) return E_POINTER;
  // The root handle lists the top-level entries. The array is a copy, so later inserts and deletes
  // do not show in it.
  std::vector<DWORD>* list = ChildrenOf(item);
  if (!list) return E_INVALIDARG;
  CKWComPtr<IKWArray> out;
  HRESULT hr = Util::Data::CreateKWArray(&out);
  if (FAILED(hr)) return hr;
  for (DWORD h : *list) out->AddDWord(h);
  *children = out.Detach();
  return S_OK;
}
HRESULT CPWTreeCtrl::SelectTreeItem(DWORD item) {
  // Handle 0 stands for no entry and clears the selection.
  if (item != 0 && !nodes_.count(item)) return E_INVALIDARG;
  // No event for an unchanged selection, so a handler that selects the same entry again does not
  // start another round.
  if (selected_ == item) return S_FALSE;
  // Stored before the event is raised, so handlers that ask for the selection get the new one.
  selected_ = item;
  PWEventArgs args;
  args.id = kPWEventTreeSelChanged;
  args.param = item;
  return RaiseEvent(&args);
}
HRESULT CPWTreeCtrl::GetSelectedTreeItem(DWORD* item) { return PWGive(item, selected_); }
HRESULT CPWTreeCtrl::ExpandTreeItem(DWORD item, BOOL expand) {
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  it->second.expanded = expand != FALSE;
  // Raised even when the entry was already in the state asked for, unlike the selection event.
  return RaiseSimple(kPWEventTreeExpand, item);
}
HRESULT CPWTreeCtrl::IsTreeItemExpanded(DWORD item, BOOL* expanded) {
  if (!expanded) return E_POINTER;
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  *expanded = it->second.expanded ? TRUE : FALSE;
  return S_OK;
}

HRESULT CPWTreeCtrl::GetPrevSiblingItem(DWORD item, DWORD* prev) {
  if (!prev) return E_POINTER;
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  // The parent's list exists: an insert demands a known parent, and deleting an entry takes its
  // whole subtree with it.
  const std::vector<DWORD>& siblings = *ChildrenOf(it->second.parent);
  auto at = std::find(siblings.begin(), siblings.end(), item);
  *prev = at == siblings.begin() ? 0 : *(at - 1);
  return *prev ? S_OK : S_FALSE;
}
HRESULT CPWTreeCtrl::GetParentItem(DWORD item, DWORD* parent) {
  if (!parent) return E_POINTER;
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  *parent = it->second.parent;
  return S_OK;
}

// Counts the steps up the parent handles, so an entry lies one level deeper than its parent. An
// unknown handle gives 0.
int32_t CPWTreeCtrl::Depth(DWORD item) const {
  int32_t depth = 0;
  for (auto it = nodes_.find(item); it != nodes_.end() && it->second.parent; it = nodes_.find(it->second.parent))
    ++depth;
  return depth;
}

// Lists each entry before its children. A collapsed entry is listed but nothing below it is: with
// A expanded, its child A1 collapsed over A1a, and B after A, the result is A, A1, B.
void CPWTreeCtrl::AppendVisible(const std::vector<DWORD>& items, std::vector<DWORD>* out) const {
  for (DWORD h : items) {
    out->push_back(h);
    const Node& node = nodes_.at(h);
    if (node.expanded) AppendVisible(node.children, out);
  }
}
std::vector<DWORD> CPWTreeCtrl::VisibleItems() const {
  std::vector<DWORD> out;
  AppendVisible(roots_, &out);
  return out;
}

// Relative to the element's own corner. The row spans the full width from 0, so the indent belongs
// to it as well.
PWRect CPWTreeCtrl::RowRect(size_t row) const {
  const int32_t top = paddings_.top + static_cast<int32_t>(row) * kPWTreeRowHeight;
  return PWRect{0, top, rect_.Width(), top + kPWTreeRowHeight};
}

// Must add up the same widths in the same order as HitTestTree, or clicks would miss what is
// painted. The button's space is kept on entries without children too, so texts of one level line
// up.
int32_t CPWTreeCtrl::TextLeft(DWORD item) const {
  int32_t left = paddings_.left + Depth(item) * kPWTreeIndent;
  if (style_ & kPWTreeStyleButtons) left += kPWTreeButtonWidth;
  if (style_ & kPWTreeStylePictures) left += kPWTreePictureWidth + 2;
  return left;
}

// Finds the row from y, then walks x from left to right over indent, button, picture, label and
// the rest. S_FALSE with item 0 means that no entry was hit.
HRESULT CPWTreeCtrl::HitTestTree(PWPoint pt, DWORD* flags, DWORD* item) {
  if (!flags || !item) return E_POINTER;
  *item = 0;
  *flags = kPWTreeHitNowhere;
  const std::vector<DWORD> visible = VisibleItems();
  // Points above the first row must be refused before the division: it rounds towards zero, so a
  // point just above the padding would count as row 0.
  if (pt.y < paddings_.top || pt.x < 0 || pt.x >= rect_.Width()) return S_FALSE;
  const size_t row = static_cast<size_t>((pt.y - paddings_.top) / kPWTreeRowHeight);
  if (row >= visible.size()) {
    *flags = kPWTreeHitNowhere | kPWTreeHitBelow;
    return S_FALSE;
  }
  const DWORD h = visible[row];
  const Node& node = nodes_.at(h);
  const int32_t indent = paddings_.left + Depth(h) * kPWTreeIndent;
  int32_t x = indent;
  *item = h;
  if (pt.x < indent) {
    *flags = kPWTreeHitOnIndent;
    return S_OK;
  }
  if (style_ & kPWTreeStyleButtons) {
    x += kPWTreeButtonWidth;
    if (pt.x < x) {
      *flags = HasChildren(node) ? kPWTreeHitOnButton : kPWTreeHitOnIndent;
      return S_OK;
    }
  }
  if (style_ & kPWTreeStylePictures) {
    x += kPWTreePictureWidth + 2;
    if (pt.x < x) {
      *flags = kPWTreeHitOnIcon;
      return S_OK;
    }
  }
  // The label is as wide as its text on the fixed character grid, so four characters give four
  // times kPWCharWidth.
  const int32_t textRight = x + static_cast<int32_t>(node.text.size()) * kPWCharWidth;
  *flags = pt.x < textRight ? kPWTreeHitOnLabel : kPWTreeHitOnRight;
  return S_OK;
}

HRESULT CPWTreeCtrl::GetTreeItemRect(DWORD item, BOOL textOnly, PWRect* rc) {
  if (!rc) return E_POINTER;
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  const std::vector<DWORD> visible = VisibleItems();
  auto at = std::find(visible.begin(), visible.end(), item);
  // The entry exists but lies below a collapsed one and has no row; an unknown handle answered
  // E_INVALIDARG above.
  if (at == visible.end()) return E_FAIL;
  PWRect row = RowRect(static_cast<size_t>(at - visible.begin()));
  if (textOnly) {
    row.left = TextLeft(item);
    row.right = row.left + static_cast<int32_t>(it->second.text.size()) * kPWCharWidth;
  }
  *rc = row;
  return S_OK;
}

HRESULT CPWTreeCtrl::GetTreeItemState(DWORD item, DWORD mask, DWORD* state) {
  if (!state) return E_POINTER;
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  DWORD s = 0;
  if (it->second.expanded) s |= kPWTreeStateExpanded;
  if (selected_ == item) s |= kPWTreeStateSelected;
  *state = s & mask;
  return S_OK;
}

HRESULT CPWTreeCtrl::SetTreeItemPictures(DWORD item, const char16_t* normal, const char16_t* selected) {
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  it->second.picture = normal ? normal : u"";
  // Without a picture of its own for the selected state, the entry keeps the normal one in both
  // places, so painting needs no fallback.
  it->second.selectedPicture = selected ? selected : it->second.picture;
  return S_OK;
}
HRESULT CPWTreeCtrl::GetTreeItemPictures(DWORD item, CKWStringW* normal, CKWStringW* selected) {
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  if (normal) *normal = CKWStringW(it->second.picture);
  if (selected) *selected = CKWStringW(it->second.selectedPicture);
  return S_OK;
}
HRESULT CPWTreeCtrl::SetTreeItemHasChildren(DWORD item, BOOL hasChildren) {
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  // Sets the mark alone; the list of children stays as it is.
  it->second.markedWithChildren = hasChildren != FALSE;
  return S_OK;
}
HRESULT CPWTreeCtrl::TreeItemHasChildren(DWORD item, BOOL* hasChildren) {
  if (!hasChildren) return E_POINTER;
  auto it = nodes_.find(item);
  if (it == nodes_.end()) return E_INVALIDARG;
  *hasChildren = HasChildren(it->second) ? TRUE : FALSE;
  return S_OK;
}
HRESULT CPWTreeCtrl::GetVisibleTreeItems(IKWArray** items) {
  if (!items) return E_POINTER;
  CKWComPtr<IKWArray> out;
  HRESULT hr = Util::Data::CreateKWArray(&out);
  if (FAILED(hr)) return hr;
  for (DWORD h : VisibleItems()) out->AddDWord(h);
  *items = out.Detach();
  return S_OK;
}

// Stores the drawing names as text without checking them. False means the key is not one of the
// tree's own.
bool CPWTreeCtrl::ApplyKindAttribute(const std::string& key, const std::u16string& value) {
  if (key == "expandedButton") expandedButton_ = value;
  else if (key == "collapsedButton") collapsedButton_ = value;
  else if (key == "selectedBackground") selectedBackground_ = value;
  else return false;
  return true;
}

HRESULT CPWTreeCtrl::GetTreeButtonPicture(BOOL expanded, CKWStringW* picture, PWSize* size) {
  if (!picture || !size) return E_POINTER;
  const std::u16string& p = expanded ? expandedButton_ : collapsedButton_;
  // Each state has its own drawing, so one may answer while the other fails.
  if (p.empty()) return E_FAIL;
  *picture = CKWStringW(p);
  *size = {kPWTreeButtonWidth, kPWTreeButtonWidth};
  return S_OK;
}
HRESULT CPWTreeCtrl::GetTreeSelectedBackground(CKWStringW* drawing) {
  if (!drawing) return E_POINTER;
  if (selectedBackground_.empty()) return E_FAIL;
  *drawing = CKWStringW(selectedBackground_);
  return S_OK;
}
HRESULT CPWTreeCtrl::GetTreePictureSize(PWSize* size) {
  return PWGive(size, PWSize{kPWTreePictureWidth, kPWTreePictureWidth});
}

// Fills in the entry for events that carry a mouse position. Other events keep the item their
// sender set, as the draw event in PaintContent relies on.
void CPWTreeCtrl::PrepareEvent(PWEventArgs* args) {
  switch (args->id) {
    case kPWEventClick:
    case kPWEventRightClick:
    case kPWEventDoubleClick:
    case kPWEventMouseDown:
    case kPWEventMouseUp:
    case kPWEventMouseMove:
    case kPWEventDragEnter:
    case kPWEventDragOver:
    case kPWEventDrop: {
      DWORD flags = 0;
      // The result can be ignored, because a miss sets the item to 0 and so clears an older value.
      HitTestTree(args->pt, &flags, &args->item);
      break;
    }
    default:
      break;
  }
}

// A left click that no handler took selects the entry clicked, or on its button folds or
// unfolds it, as a user expects of a tree.
void CPWTreeCtrl::DefaultAction(PWEventArgs* args) {
  if (args->id != kPWEventClick) return;
  DWORD flags = 0, item = 0;
  // Tested again instead of using args->item, since the part of the row that was hit decides what
  // happens.
  if (HitTestTree(args->pt, &flags, &item) != S_OK || !item) return;
  // Given only for an entry with children. Elsewhere in the row, even right of the label, the
  // click selects.
  if (flags == kPWTreeHitOnButton) {
    ExpandTreeItem(item, nodes_.at(item).expanded ? FALSE : TRUE);
    return;
  }
  SelectTreeItem(item);
}

void CPWTreeCtrl::PaintContent(IPWCanvas* canvas, PWRect rc) {
  // A list of handles taken before the first event: a handler may insert, delete or fold entries
  // without disturbing the loop.
  const std::vector<DWORD> visible = VisibleItems();
  // Keeps the object alive until the loop ends, even if a handler releases the last outside
  // reference.
  CKWComPtr<IUnknown> keep = Outer();
  for (size_t row = 0; row < visible.size(); ++row) {
    const DWORD h = visible[row];
    PWRect entry = RowRect(row);
    entry = {rc.left + entry.left, rc.top + entry.top, rc.left + entry.right, rc.top + entry.bottom};
    // Rows run from top to bottom, so all later ones lie below the area too.
    if (entry.top >= rc.bottom) break;
    PWEventArgs args;
    args.id = kPWEventDrawEntry;
    args.item = h;
    // Tells the handler whether the entry is selected, so it need not ask the tree.
    args.param = selected_ == h ? 1 : 0;
    args.canvas = canvas;
    args.rect = entry;
    CKWComPtr<IPWElement> me = OuterElement();
    OuterFrame()->OnEvent(me, &args);
    // A handler that took the event has drawn the entry itself. After destruction nothing more is
    // painted by the tree.
    if (args.handled || destroyed_) continue;
    // Looked up only now, because the handler may have deleted the entry.
    auto it = nodes_.find(h);
    if (it == nodes_.end()) continue;
    const Node& node = it->second;
    const std::u16string& picture = selected_ == h ? node.selectedPicture : node.picture;
    // Already includes the room for button and picture, so the picture is placed backwards from
    // it, ending 2 short of the text, while the button starts at the indent.
    const int32_t textLeft = rc.left + TextLeft(h);
    const int32_t indent = rc.left + paddings_.left + Depth(h) * kPWTreeIndent;
    const std::u16string& button = node.expanded ? expandedButton_ : collapsedButton_;
    if ((style_ & kPWTreeStyleButtons) && HasChildren(node) && !button.empty())
      canvas->DrawPicture({indent, entry.top, indent + kPWTreeButtonWidth, entry.bottom}, button.c_str());
    if ((style_ & kPWTreeStylePictures) && !picture.empty())
      canvas->DrawPicture({textLeft - kPWTreePictureWidth - 2, entry.top, textLeft - 2, entry.bottom}, picture.c_str());
    canvas->DrawText({textLeft, entry.top, entry.right, entry.bottom}, node.text.c_str(), textColor_);
  }
}
