/*
 * Wraps the framework's tree and adds what it lacks: a kind and a count text for an entry, kept in
 * records_ under the tree's own entry number. Tree operations pass straight to the wrapped tree,
 * while OnEvent takes the control's own mouse, Enter, drag and draw events and leaves the rest to
 * the forwarder. The mouse and drag handlers share hover_, which the painter reads to choose the
 * entry's background. Drags and drops go out as the control's own events, and the subscriber's
 * answer returns in the event's data.
 */
#include "window/folders/KWQCollectFolderCtrl.h"

#include "client/pw/PWDragDrop.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWDrawAttribute.h"
#include "items/base/CollectDragBuffer.h"
#include "window/folders/FolderCtrlEvents.h"

namespace {

// Single line, vertically centred, no prefix characters, ellipsis at the end.
constexpr DWORD kEntryTextFormat = 0x8824;
constexpr DWORD kKeyEnter = 0x0D;
constexpr DWORD kNameColor = 0xFF000000u;
constexpr DWORD kNewFolderColor = 0xFF2786E4u;
constexpr DWORD kCountColor = 0xFF808080u;
// Entry texts keep this far from the row's top and bottom.
constexpr int32_t kTextInset = 5;

}  // namespace

// If the framework cannot create the tree, both pointers stay null and the tree operations return
// E_FAIL. The pointer given to SetOuter is made with the same casts as the one OnEvent compares
// with the sender.
CKWQCollectFolderCtrl::CKWQCollectFolderCtrl() {
  Util::PW::CreateObject(KW_IID(IPWTreeCtrl), KW_IID(IPWFrame), reinterpret_cast<void**>(&inner_));
  if (!inner_) return;
  tree_ = inner_.As<IPWTreeCtrl>();
  SetOuter(static_cast<IPWElement*>(static_cast<IKWQCollectFolderCtrl*>(this)));
}

HRESULT CKWQCollectFolderCtrl::OnCreate(IKWData* attributes, IKWData* data) {
  HRESULT hr = CKWFrameForwarder::OnCreate(attributes, data);
  // The drawer is made once, even if OnCreate runs again. A failure here is not reported: hr is
  // the forwarder's result, and the painter then works with text sizes of zero.
  if (!textDrawer_ && CreateFrameworkObject69AD(&textDrawer_) && textDrawer_) textDrawer_->SetDrawFormat(kEntryTextFormat);
  return hr;
}

// Releases the control's own drawing objects before the forwarder takes down the rest.
HRESULT CKWQCollectFolderCtrl::FinalDestroy() {
  textDrawer_ = nullptr;
  hoverBackground_ = nullptr;
  return CKWFrameForwarder::FinalDestroy();
}

// An itemHoverBkg given directly wins over one brought by the skin class. When neither yields a
// drawing object, the previous background stays.
HRESULT CKWQCollectFolderCtrl::SetAttributes(IKWData* attributes) {
  if (!attributes) return S_FALSE;
  // The forward comes first because the class branch below reads the attribute back from the
  // wrapped element.
  ForwardSlot14(attributes);
  CKWComPtr<IPWDrawObject> hover;
  if (SUCCEEDED(GetDrawAttribute(attributes, "itemHoverBkg", &hover)) && hover) {
    hoverBackground_ = hover;
  } else if (attributes->HasField("class")) {
    // The skin class the control was given may bring the background.
    CKWStringW drawing;
    if (inner_ && SUCCEEDED(inner_->GetAttribute("itemHoverBkg", &drawing)) && !drawing.IsEmpty() &&
        SUCCEEDED(Util::PW::CreateDrawObject(drawing.c_str(), &hover)) && hover)
      hoverBackground_ = hover;
  }
  return S_OK;
}

// ---- own operations ----
HRESULT CKWQCollectFolderCtrl::SetItemHoverBkg(IPWDrawObject* background) {
  // A null background is accepted and turns the hover drawing off.
  if (background != hoverBackground_.get()) hoverBackground_ = background;
  return S_OK;
}
HRESULT CKWQCollectFolderCtrl::GetItemHoverBkg(IPWDrawObject** background) {
  // Detaching a temporary copy hands the caller a reference of its own, to be released there; the
  // member keeps its own. The result is null when no background is set.
  if (background) *background = CKWComPtr<IPWDrawObject>(hoverBackground_).Detach();
  return S_OK;
}
HRESULT CKWQCollectFolderCtrl::SetItemCountText(DWORD entry, const char16_t* text) {
  // A null text is stored as an empty one. Record() makes the entry's record if there is none,
  // with the default kind, so count and kind can be set in either order.
  Record(entry).countText = text ? text : u"";
  return S_OK;
}
HRESULT CKWQCollectFolderCtrl::GetItemCountText(DWORD entry, CKWStringW* text) {
  const CKWStringW& count = Record(entry).countText;
  if (text) *text = count;
  return S_OK;
}
HRESULT CKWQCollectFolderCtrl::SetItemKind(DWORD entry, DWORD kind) {
  Record(entry).kind = kind;
  return S_OK;
}
HRESULT CKWQCollectFolderCtrl::GetItemKind(DWORD entry, DWORD* kind) {
  const DWORD k = Record(entry).kind;
  if (kind) *kind = k;
  return S_OK;
}

// Looks up without inserting, unlike Record(), so mouse moves and drags over entries leave no new
// records behind. An entry without a record has the default kind.
DWORD CKWQCollectFolderCtrl::KindOf(DWORD entry) const {
  auto it = records_.find(entry);
  return it == records_.end() ? kFolderEntryKindDefault : it->second.kind;
}

// ---- events ----
HRESULT CKWQCollectFolderCtrl::OnEvent(IPWElement* sender, PWEventArgs* args) {
  if (!args) return E_POINTER;
  CKWComPtr<IPWElement> me(static_cast<IPWElement*>(static_cast<IKWQCollectFolderCtrl*>(this)));
  // Only events the control itself sent are handled here; those of other senders go to the
  // forwarder unchanged.
  if (sender == me.get()) {
    switch (args->id) {
      case kPWEventMouseMove: OnMouseMove(args); return S_OK;
      // The break leaves only the switch, so the forwarder still sees the mouse leave, while a
      // drag leave ends here as handled.
      case kPWEventMouseLeave:
        hover_ = 0;
        Repaint();
        break;
      case kPWEventKeyDown:
        if (args->key == kKeyEnter) {
          OnKeyDown(args);
          return S_OK;
        }
        break;
      case kPWEventDragLeave:
        hover_ = 0;
        Repaint();
        args->handled = TRUE;
        return S_OK;
      // Entering is treated like moving, so the first position of a drag already gets an effect.
      case kPWEventDragEnter:
      case kPWEventDragOver: OnDragOver(args); return S_OK;
      case kPWEventDrop: OnDrop(args); return S_OK;
      case kPWEventDrawEntry: OnDrawEntry(args); return S_OK;
      default: break;
    }
  }
  return CKWFrameForwarder::OnEvent(sender, args);
}

// Returns 0 when no entry is hit or there is no tree. The point must be turned into client
// coordinates first, as the cursor position is a screen position. The hit flags are not looked at,
// so whatever part of an entry the tree reports counts.
DWORD CKWQCollectFolderCtrl::EntryAtCursor() {
  PWPoint pt = Util::PW::GetCursorPos();
  Util::PW::ScreenPoint2ClientPoint(static_cast<IKWQCollectFolderCtrl*>(this), &pt);
  DWORD flags = 0, entry = 0;
  if (tree_) tree_->HitTestTree(pt, &flags, &entry);
  return entry;
}

void CKWQCollectFolderCtrl::Repaint() {
  // The headless framework paints on request; nothing is cached between paints.
}

void CKWQCollectFolderCtrl::OnMouseMove(PWEventArgs* args) {
  hover_ = EntryAtCursor();
  Repaint();
  // The cursor is set only when it is not the hand already, so moving within the new-folder entry
  // does not set it again each time.
  if (hover_ && KindOf(hover_) == kFolderEntryNewFolder && Util::PW::GetCursor() != kPWCursorHand)
    Util::PW::SetCursorByName(u"hand");
  args->handled = TRUE;
}

// Flips the selected entry: with the expanded bit set it passes FALSE and folds, otherwise TRUE
// and unfolds. Enter counts as handled even when nothing is selected.
void CKWQCollectFolderCtrl::OnKeyDown(PWEventArgs* args) {
  DWORD selected = 0;
  if (tree_ && SUCCEEDED(tree_->GetSelectedTreeItem(&selected)) && selected) {
    DWORD state = 0;
    tree_->GetTreeItemState(selected, kPWTreeStateExpanded, &state);
    tree_->ExpandTreeItem(selected, (state & kPWTreeStateExpanded) ? FALSE : TRUE);
  }
  args->handled = TRUE;
}

// Calls the forwarder's OnEvent directly, so the event skips this class's own switch. The
// arguments live on the stack and are valid only during the call; data is the caller's object,
// which lets a subscriber write an answer into it.
void CKWQCollectFolderCtrl::FireOwnEvent(DWORD id, IKWData* data) {
  PWEventArgs own;
  own.id = id;
  own.data = data;
  CKWComPtr<IPWElement> me(static_cast<IPWElement*>(static_cast<IKWQCollectFolderCtrl*>(this)));
  CKWFrameForwarder::OnEvent(me, &own);
}

void CKWQCollectFolderCtrl::OnDragOver(PWEventArgs* args) {
  const DWORD entry = EntryAtCursor();
  // Cleared first and set again only for an entry that takes the drop, so a refused target shows
  // no hover background.
  hover_ = 0;
  DWORD effect = kDROPEFFECT_NONE;
  if (entry && KindOf(entry) == kFolderEntryFolder) {
    CKWComPtr<IKWData> query;
    Util::Data::CreateKWData(&query);
    // The field carries the tree's entry number, the same one HitTestTree returned; the subscriber
    // has to map it to a folder.
    query->SetDWord("dwLocFID", entry);
    FireOwnEvent(kFolderCtrlDragOverQuery, query);
    // Only a whole buffer of collected items is taken, not just one whose first word fits.
    if (query->GetBool("bAllow") && args->drag && IsCollectItemsDrag(args->drag->data)) {
      effect = kDROPEFFECT_MOVE;
      hover_ = entry;
    }
  }
  // Written for refusals too, so a move effect from the previous position does not linger.
  if (args->drag) args->drag->effect = effect;
  Repaint();
  args->handled = TRUE;
}

void CKWQCollectFolderCtrl::OnDrop(PWEventArgs* args) {
  // Set before the early returns, so the drop ends here whether or not anything could be taken
  // from it.
  args->handled = TRUE;
  const DWORD entry = EntryAtCursor();
  hover_ = 0;
  if (!entry || !args->drag) return;
  CKWComPtr<IKWArray> ids;
  // The ids are read from the drag data again at this point; when that fails, the source is told
  // that nothing was moved and no drop event is fired.
  if (!GetDragItemIds(args->drag->data, &ids) || !ids) {
    args->drag->effect = kDROPEFFECT_NONE;
    return;
  }
  CKWComPtr<IKWData> drop;
  Util::Data::CreateKWData(&drop);
  drop->SetDWord("dwLocFID", entry);
  drop->SetArray("dwIDs", ids);
  FireOwnEvent(kFolderCtrlDrop, drop);
  args->drag->effect = kDROPEFFECT_MOVE;
}

// ---- painting ----
namespace {

// A picture of w x h fitted into a rectangle: scaled down to its height or width, kept at its
// left edge and centred vertically.
PWRect Fit(int32_t w, int32_t h, PWRect r) {
  int32_t width = w, height = h;
  // The checks on h and w keep a picture of size zero from dividing by zero.
  if (h > 0 && r.Height() < h) width = w * r.Height() / h;
  if (w > 0 && r.Width() < w) height = h * r.Width() / w;
  int32_t top = r.top;
  // A picture 16 high in a row 20 high starts (20 - 16) / 2 = 2 below the row's top.
  if (height < r.Height()) top += (r.Height() - height) / 2;
  return {r.left, top, r.left + width, top + height};
}

}  // namespace

// Lays the entry out from left to right, with left as the running edge: button, picture, name,
// count. Without canvas, tree or text it returns before marking the event handled.
void CKWQCollectFolderCtrl::OnDrawEntry(PWEventArgs* args) {
  IPWCanvas* canvas = args->canvas;
  const DWORD entry = args->item;
  CKWStringW text;
  if (!canvas || !tree_ || FAILED(tree_->GetTreeItemText(entry, &text))) return;
  const PWRect rc = args->rect;
  int32_t left = rc.left;
  DWORD style = 0;
  GetStyle(&style);
  DWORD state = 0;
  tree_->GetTreeItemState(entry, kPWTreeStateExpanded, &state);
  BOOL hasChildren = FALSE;
  tree_->TreeItemHasChildren(entry, &hasChildren);
  PWRect button{};
  CKWStringW buttonPicture;
  if (style & kPWTreeStyleButtons) {
    PWSize size{};
    tree_->GetTreeButtonPicture((state & kPWTreeStateExpanded) ? TRUE : FALSE, &buttonPicture, &size);
    button = Fit(size.cx, size.cy, {left, rc.top, rc.right, rc.bottom});
    button.left += 6;
    button.right += 6;
    // Leaves 6 on both sides of the button: with a row starting at 0 and a button 10 wide, the
    // button spans 6 to 16 and the next part starts at 22. The space is taken for childless
    // entries too, so names of one level line up.
    left += 12 + size.cx;
  }
  PWRect picture{};
  CKWStringW normal, selectedPicture;
  if (style & kPWTreeStylePictures) {
    PWSize size{};
    tree_->GetTreePictureSize(&size);
    tree_->GetTreeItemPictures(entry, &normal, &selectedPicture);
    picture = Fit(size.cx, size.cy, {left, rc.top, rc.right, rc.bottom});
    left += 2 + picture.Width();
  }
  PWSize measured{};
  if (textDrawer_) textDrawer_->MeasureText(text.c_str(), &measured);
  const bool selected = args->param != 0;
  // Ends 2 past the name, which is where the count starts, so the count stays off the background.
  // With left at 40 and a name 50 wide, the background ends at 92.
  const PWRect back{(style & 0x1000) ? rc.left : left, rc.top, left + measured.cx + 2, rc.bottom};
  // Selection goes before hover: a selected entry under the mouse gets only the selected
  // background.
  if (selected) {
    CKWStringW drawing;
    if (SUCCEEDED(tree_->GetTreeSelectedBackground(&drawing))) canvas->DrawPicture(back, drawing.c_str());
  } else if (entry == hover_ && hoverBackground_) {
    hoverBackground_->Draw(canvas, back);
  }
  if (hasChildren && !buttonPicture.IsEmpty()) canvas->DrawPicture(button, buttonPicture.c_str());
  // An entry without a selected picture keeps its normal one while selected.
  const CKWStringW& shown = selected && !selectedPicture.IsEmpty() ? selectedPicture : normal;
  if (!shown.IsEmpty()) canvas->DrawPicture(picture, shown.c_str());
  PWRect textRc{left, rc.top + kTextInset, left + measured.cx, rc.bottom - kTextInset};
  if (style & 0x8000) {
    PWRect client{};
    GetClientRect(&client);
    // Cuts the name at the client edge; the count is placed from textRc.right and moves along with
    // it.
    textRc.right = std::min(textRc.right, client.right);
  }
  // Uses find so that painting adds no records; an entry without one shows its name alone.
  auto record = records_.find(entry);
  if (record == records_.end()) {
    canvas->DrawText(textRc, text.c_str(), kNameColor);
  } else {
    canvas->DrawText(textRc, text.c_str(), record->second.kind == kFolderEntryNewFolder ? kNewFolderColor : kNameColor);
    PWSize count{};
    if (textDrawer_) textDrawer_->MeasureText(record->second.countText.c_str(), &count);
    canvas->DrawText({textRc.right + 2, rc.top + kTextInset, textRc.right + 2 + count.cx, rc.bottom - kTextInset},
                     record->second.countText.c_str(), kCountColor);
  }
  args->handled = TRUE;
}

// ---- the tree's operations ----
#define KW_TREE_FORWARD(call) return tree_ ? tree_->call : E_FAIL
// Each of these passes its parameters on unchanged and returns the tree's own result, or E_FAIL
// without a tree. Item numbers are the tree's, the same ones that key records_.
HRESULT CKWQCollectFolderCtrl::InsertTreeItem(DWORD parent, const char16_t* text, DWORD data, DWORD* item) { KW_TREE_FORWARD(InsertTreeItem(parent, text, data, item)); }
HRESULT CKWQCollectFolderCtrl::DeleteTreeItem(DWORD item) { KW_TREE_FORWARD(DeleteTreeItem(item)); }
HRESULT CKWQCollectFolderCtrl::SetTreeItemText(DWORD item, const char16_t* text) { KW_TREE_FORWARD(SetTreeItemText(item, text)); }
HRESULT CKWQCollectFolderCtrl::GetTreeItemText(DWORD item, CKWStringW* text) { KW_TREE_FORWARD(GetTreeItemText(item, text)); }
HRESULT CKWQCollectFolderCtrl::GetTreeItemData(DWORD item, DWORD* data) { KW_TREE_FORWARD(GetTreeItemData(item, data)); }
HRESULT CKWQCollectFolderCtrl::GetTreeChildren(DWORD item, IKWArray** children) { KW_TREE_FORWARD(GetTreeChildren(item, children)); }
HRESULT CKWQCollectFolderCtrl::SelectTreeItem(DWORD item) { KW_TREE_FORWARD(SelectTreeItem(item)); }
HRESULT CKWQCollectFolderCtrl::GetSelectedTreeItem(DWORD* item) { KW_TREE_FORWARD(GetSelectedTreeItem(item)); }
HRESULT CKWQCollectFolderCtrl::ExpandTreeItem(DWORD item, BOOL expand) { KW_TREE_FORWARD(ExpandTreeItem(item, expand)); }
HRESULT CKWQCollectFolderCtrl::IsTreeItemExpanded(DWORD item, BOOL* expanded) { KW_TREE_FORWARD(IsTreeItemExpanded(item, expanded)); }
HRESULT CKWQCollectFolderCtrl::InsertTreeItemAfter(DWORD parent, DWORD after, const char16_t* text, DWORD data, DWORD* item) { KW_TREE_FORWARD(InsertTreeItemAfter(parent, after, text, data, item)); }
HRESULT CKWQCollectFolderCtrl::GetPrevSiblingItem(DWORD item, DWORD* prev) { KW_TREE_FORWARD(GetPrevSiblingItem(item, prev)); }
HRESULT CKWQCollectFolderCtrl::GetParentItem(DWORD item, DWORD* parent) { KW_TREE_FORWARD(GetParentItem(item, parent)); }
HRESULT CKWQCollectFolderCtrl::HitTestTree(PWPoint pt, DWORD* flags, DWORD* item) { KW_TREE_FORWARD(HitTestTree(pt, flags, item)); }
HRESULT CKWQCollectFolderCtrl::GetTreeItemRect(DWORD item, BOOL textOnly, PWRect* rc) { KW_TREE_FORWARD(GetTreeItemRect(item, textOnly, rc)); }
HRESULT CKWQCollectFolderCtrl::GetTreeItemState(DWORD item, DWORD mask, DWORD* state) { KW_TREE_FORWARD(GetTreeItemState(item, mask, state)); }
HRESULT CKWQCollectFolderCtrl::SetTreeItemPictures(DWORD item, const char16_t* normal, const char16_t* selected) { KW_TREE_FORWARD(SetTreeItemPictures(item, normal, selected)); }
HRESULT CKWQCollectFolderCtrl::GetTreeItemPictures(DWORD item, CKWStringW* normal, CKWStringW* selected) { KW_TREE_FORWARD(GetTreeItemPictures(item, normal, selected)); }
HRESULT CKWQCollectFolderCtrl::SetTreeItemHasChildren(DWORD item, BOOL hasChildren) { KW_TREE_FORWARD(SetTreeItemHasChildren(item, hasChildren)); }
HRESULT CKWQCollectFolderCtrl::TreeItemHasChildren(DWORD item, BOOL* hasChildren) { KW_TREE_FORWARD(TreeItemHasChildren(item, hasChildren)); }
HRESULT CKWQCollectFolderCtrl::GetVisibleTreeItems(IKWArray** items) { KW_TREE_FORWARD(GetVisibleTreeItems(items)); }
HRESULT CKWQCollectFolderCtrl::GetTreeButtonPicture(BOOL expanded, CKWStringW* picture, PWSize* size) { KW_TREE_FORWARD(GetTreeButtonPicture(expanded, picture, size)); }
HRESULT CKWQCollectFolderCtrl::GetTreeSelectedBackground(CKWStringW* drawing) { KW_TREE_FORWARD(GetTreeSelectedBackground(drawing)); }
HRESULT CKWQCollectFolderCtrl::GetTreePictureSize(PWSize* size) { KW_TREE_FORWARD(GetTreePictureSize(size)); }
#undef KW_TREE_FORWARD
