/*
 * Stacks rows of differing heights in a scroll view and gives them their content when they come
 * into view. Records live in rows_ by id; order_ points to them in shown order, tops_ runs
 * parallel to it, and byElement_ leads from a row's element back to its id. An insert creates and
 * measures the row but keeps its data pending; inserts and scrolling set layoutFlag_, and
 * FillVisibleRows then fills what is in view. Whatever changes order or heights must end in
 * Restack, which renews positions, panel sizes and the footer's place. OnCreate and an item
 * factory have to come before the first insert.
 */
#include "window/list/KWCollectionListView.h"

#include <algorithm>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "window/list/ListCtrlEvents.h"

namespace {

constexpr int32_t kScrollStep = 40;
// The height of a row that cannot tell its own.
constexpr int32_t kDefaultRowHeight = 60;

// `told` says whether the row told its height (else it is the default).
int32_t HeightOf(IKWCollectionItem* row, bool* told = nullptr) {
  PWSize size{};
  if (told) *told = true;
  // Three sources in turn: the row's own calculation with no size imposed (-1, -1), then the
  // frame's present height, then the default. A height of zero or less counts as not told.
  if (CKWComPtr<IKWMeasurableItem> measurable = CKWComPtr<IKWCollectionItem>(row).As<IKWMeasurableItem>())
    if (SUCCEEDED(measurable->CalcSize(-1, -1, &size)) && size.cy > 0) return size.cy;
  if (SUCCEEDED(row->GetSize(&size)) && size.cy > 0) return size.cy;
  if (told) *told = false;
  return kDefaultRowHeight;
}

// A row that told its height is made as high as the room the list stacks it in (its width
// follows the panel); one that could not tell keeps its own.
int32_t SizeToMeasure(IKWCollectionItem* row) {
  bool told = false;
  const int32_t height = HeightOf(row, &told);
  PWSize now{};
  // The size is set just when it differs, which spares the row a needless layout.
  if (told && SUCCEEDED(row->GetSize(&now)) && now.cy != height) row->SetSize(1, height);
  return height;
}

IPWElement* IdentityOf(IUnknown* element) {
  // This pointer is the key of byElement_. Insert, removal and SetCurrent all obtain it through
  // this query, so it matches what the select group hands back in CurrentId.
  CKWComPtr<IPWElement> identity;
  if (element) element->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&identity));
  return identity.get();  // the tree keeps it alive
}

}  // namespace

CKWCollectionListView::CKWCollectionListView() { Util::PW::CreateObject(KW_IID(IPWSelectGroup), &group_); }

CKWCollectionListView::~CKWCollectionListView() = default;

HRESULT CKWCollectionListView::OnCreate(IKWData* attributes, IKWData* data) {
  HRESULT hr = CKWControlBase::OnCreate(attributes, data);
  // A repeated creation stops here, so the panels and the event subscriptions are not made twice.
  if (FAILED(hr) || scrollView_) return hr;
  scrollView_ = CreateListElement(KW_IID(IPWScrollView), u"ListScrollView");
  if (!scrollView_) return E_FAIL;
  CKWComPtr<IKWData> look;
  if (FAILED(Util::Data::CreateKWData(&look)) || !look) return E_OUTOFMEMORY;
  look->SetString("style", u"CollectionScrollview");
  scrollView_->SetAttributes(look);
  AddChild(scrollView_);
  CKWComPtr<IPWScrollBar> bar;
  if (CKWComPtr<IPWScrollView> view = scrollView_.As<IPWScrollView>(); view && SUCCEEDED(view->GetScrollBar(&bar)) && bar) {
    bar->SetStep(kScrollStep);
    scrollBar_ = bar.As<IPWFrame>();
    CKWComPtr<IPWElement> barElement = bar.As<IPWElement>();
    // The bar and the view both report movement, and both end in OnScrolled. Since that merely
    // sets a flag, hearing of one scroll twice costs nothing.
    events_.Advise(barElement, kPWEventBarPosChanged, &CKWCollectionListView::OnScrolled);
    events_.Advise(barElement, kPWEventBarAtTop, &CKWCollectionListView::OnBarAtTop);
    events_.Advise(barElement, kPWEventBarAtBottom, &CKWCollectionListView::OnBarAtBottom);
  }
  CKWComPtr<IPWElement> viewElement = scrollView_.As<IPWElement>();
  events_.Advise(viewElement, kPWEventScroll, &CKWCollectionListView::OnScrolled);
  events_.Advise(viewElement, kPWEventExtentChanged, &CKWCollectionListView::OnScrolled);
  scrollPanel_ = CreateListElement(KW_IID(IPWFrame), u"ScrollPanel");
  listPanel_ = CreateListElement(KW_IID(IPWFrame), u"ListPanel");
  if (!scrollPanel_ || !listPanel_) return E_FAIL;
  for (IPWFrame* panel : {scrollPanel_.get(), listPanel_.get()}) {
    panel->SetAnchor(u"left|right");
    panel->SetSize(1, 1);
  }
  // The list panel and the footer are siblings inside the scroll panel. The footer can therefore
  // follow the last row and scroll along with it.
  scrollView_->AddChild(scrollPanel_);
  scrollPanel_->AddChild(listPanel_);
  footer_.Build(scrollPanel_);
  Restack(0);
  return S_OK;
}

HRESULT CKWCollectionListView::FinalDestroy() {
  // Events go first, so that no handler runs while the members below are being released. The
  // pointers in order_ dangle from rows_.clear() until order_ is cleared; nothing may use them in
  // between.
  events_.UnadviseAll();
  footer_.TakeDown();
  selection_.clear();
  rows_.clear();
  byElement_.clear();
  order_.clear();
  tops_.clear();
  pendingCount_ = 0;
  factory_ = nullptr;
  group_ = nullptr;
  listPanel_ = scrollPanel_ = scrollBar_ = scrollView_ = nullptr;
  return CKWControlBase::FinalDestroy();
}

HRESULT CKWCollectionListView::BeginUpdate() {
  // Updates nest: the scroll view hears of the outermost pair alone, while the base class gets
  // each call.
  if (updateDepth_++ == 0 && scrollView_) scrollView_->BeginUpdate();
  return CKWControlBase::BeginUpdate();
}

HRESULT CKWCollectionListView::EndUpdate() {
  // An unmatched call stops here, before the base class, and so the depth cannot fall below zero.
  if (updateDepth_ == 0) return S_FALSE;
  HRESULT hr = CKWControlBase::EndUpdate();
  if (--updateDepth_ == 0 && scrollView_) scrollView_->EndUpdate();
  return hr;
}

// ---- simple operations ----
HRESULT CKWCollectionListView::SetItemFactory(IKWItemFactory* factory) {
  if (!factory) return E_FAIL;
  factory_ = factory;
  return S_OK;
}
HRESULT CKWCollectionListView::SetMultiSelect(BOOL enable) {
  multiEnabled_ = enable ? TRUE : FALSE;
  return S_OK;
}
HRESULT CKWCollectionListView::SetOwnerFlag(DWORD flag) {
  ownerFlag_ = flag;
  return S_OK;
}
HRESULT CKWCollectionListView::GetOwnerFlag(DWORD* flag) {
  if (flag) *flag = ownerFlag_;
  return S_OK;
}
HRESULT CKWCollectionListView::SetFooterState(DWORD state) {
  HRESULT hr = footer_.SetState(state);
  // The scroll panel holds the footer only while it shows.
  if (hr == S_OK) Restack(order_.size());
  return FAILED(hr) ? hr : S_OK;
}
HRESULT CKWCollectionListView::GetFooterState(DWORD* state) {
  if (state) *state = footer_.State();
  return S_OK;
}
HRESULT CKWCollectionListView::SetSelectionLimit(DWORD limit) {
  limit_ = limit;
  return S_OK;
}
HRESULT CKWCollectionListView::GetSelectionLimit(DWORD* limit) {
  if (limit) *limit = limit_;
  return S_OK;
}
HRESULT CKWCollectionListView::HasRow(DWORD id, BOOL* has) {
  if (!has) return E_FAIL;
  *has = rows_.count(id) ? TRUE : FALSE;
  return S_OK;
}
HRESULT CKWCollectionListView::GetSelectedIds(IKWArray** ids) {
  if (!ids) return E_POINTER;
  CKWComPtr<IKWArray> out;
  if (FAILED(Util::Data::CreateKWArray(&out)) || !out) return E_FAIL;
  for (DWORD id : selection_) out->Add(KWValue::FromDWord(id));
  *ids = out.Detach();
  return S_OK;
}
HRESULT CKWCollectionListView::GetSelectedId(DWORD* id) {
  bool has = false;
  const DWORD current = CurrentId(&has);
  // With no current row the caller's variable stays untouched although the result is S_OK, so it
  // must be set beforehand.
  if (id && has) *id = current;
  return S_OK;
}

// ---- rows ----
CKWCollectionListView::CollectionListRow* CKWCollectionListView::RowOf(DWORD id) {
  // The pointer leads into rows_ itself and holds until that row is erased. order_ keeps such
  // pointers too, so rows_ must be a container whose elements stay put when others come and go.
  auto it = rows_.find(id);
  return it == rows_.end() ? nullptr : &it->second;
}

size_t CKWCollectionListView::PositionOf(DWORD id) const {
  auto it = rows_.find(id);
  // An unknown id yields the row count, one past the last position, which TopOf turns into 0. The
  // stored position is as fresh as the last Restack.
  return it == rows_.end() ? order_.size() : it->second.at;
}

int32_t CKWCollectionListView::TopOf(DWORD id) const {
  const size_t at = PositionOf(id);
  return at < tops_.size() ? tops_[at] : 0;
}

DWORD CKWCollectionListView::CurrentId(bool* has) const {
  if (has) *has = false;
  CKWComPtr<IPWElement> current;
  // 0 is returned for no current element as well as for one that is not a row here. A caller that
  // must tell this from a row with id 0 asks for `has`.
  if (!group_ || group_->GetCurrent(&current) != S_OK || !current) return 0;
  auto it = byElement_.find(current.get());
  if (it == byElement_.end()) return 0;
  if (has) *has = true;
  return it->second;
}

void CKWCollectionListView::SetCurrent(CollectionListRow* row) {
  if (group_) group_->SetCurrent(row ? IdentityOf(row->row) : nullptr);
}

void CKWCollectionListView::Restack(size_t from) {
  if (!listPanel_) return;
  listPanel_->BeginUpdate();
  tops_.resize(order_.size());
  // Rows above `from` must already have correct tops, as the start is the bottom of the row before
  // it. With heights 60, 40 and 50 and from 2, the start is 60 + 40 = 100 and the total 150; the
  // footer goes to 150 and, when shown, makes the scroll panel 180 high.
  int32_t top = from > 0 && from <= order_.size() ? tops_[from - 1] + order_[from - 1]->height : 0;
  for (size_t i = from; i < order_.size(); ++i) {
    CollectionListRow& r = *order_[i];
    r.at = i;
    tops_[i] = top;
    r.row->SetPos(0, top);
    top += r.height;
  }
  const int32_t total = order_.empty() ? 0 : tops_.back() + order_.back()->height;
  listPanel_->SetSize(1, std::max(1, total));
  if (IPWFrame* footer = footer_.Container()) footer->SetPos(0, total);
  BOOL footerHidden = TRUE;
  if (footer_.Container()) footer_.Container()->IsHidden(&footerHidden);
  scrollPanel_->SetSize(1, std::max(1, total + (footerHidden ? 0 : CKWCollectionListFooter::kHeight)));
  listPanel_->EndUpdate();
}

bool CKWCollectionListView::InsertOne(DWORD itemType, DWORD id, IKWData* data, DWORD index) {
  // A known id is refused, so the first row under an id stays and a change has to go through
  // UpdateRow.
  if (rows_.count(id) || !listPanel_) return false;
  CollectionListRow record;
  record.id = id;
  record.itemType = itemType;
  record.data = data;
  // The record enters the map before the row exists, because the factory gets a pointer to its
  // itemType and order_ will point to it. Both failure exits below take it out again.
  auto [it, added] = rows_.emplace(id, std::move(record));
  CollectionListRow& r = it->second;
  CKWComPtr<IKWCollectionItem> row;
  factory_->CreateItem(&r.itemType, data, listPanel_, &row);
  if (!row) {
    rows_.erase(it);
    return false;
  }
  r.row = row;
  // The item factories leave a new row without a parent: it joins the panel here.
  CKWComPtr<IPWFrame> parent;
  row->GetParent(&parent);
  if (parent.get() != listPanel_.get() && FAILED(listPanel_->AddChild(row))) {
    rows_.erase(it);
    return false;
  }
  // An index past the end appends: 9 in a list of three rows becomes position 3.
  const size_t at = std::min<size_t>(index, order_.size());
  listPanel_->MoveChild(row, static_cast<DWORD>(at));
  row->SetState(kRowStateNormal);
  // Measured without content, so this height is provisional; Remeasure corrects it after the row
  // is filled.
  r.height = SizeToMeasure(row);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), &r);
  // A placeholder that keeps tops_ as long as order_. The callers run Restack afterwards, which
  // writes the real top and the record's position.
  tops_.insert(tops_.begin() + static_cast<std::ptrdiff_t>(at), 0);
  byElement_[IdentityOf(row)] = id;
  if (group_) group_->AddMember(row);
  ++pendingCount_;
  return true;
}

void CKWCollectionListView::ScrollBy(int32_t delta) {
  if (!delta) return;
  if (CKWComPtr<IPWScrollView> view = scrollView_.As<IPWScrollView>()) {
    int32_t pos = 0;
    view->GetScrollPos(&pos);
    view->SetScrollPos(pos + delta);
  }
}

int32_t CKWCollectionListView::ScrollPos() const {
  int32_t pos = 0;
  if (CKWComPtr<IPWScrollView> view = scrollView_.As<IPWScrollView>()) view->GetScrollPos(&pos);
  return pos;
}

int32_t CKWCollectionListView::ViewHeight() const {
  PWSize size{};
  if (scrollView_) scrollView_->GetSize(&size);
  return size.cy;
}

void CKWCollectionListView::KeepInPlace(DWORD id, int32_t oldTop) {
  if (!rows_.count(id)) return;
  // The scroll view learns of the new extent at the layout; let it run before scrolling.
  if (scrollView_) scrollView_->Layout();
  // Scrolls by as much as the row moved, so it stays where the user sees it. If a 60 high row goes
  // in above and the top changes from 120 to 180, the view scrolls by 60.
  ScrollBy(TopOf(id) - oldTop);
}

HRESULT CKWCollectionListView::InsertRow(DWORD itemType, DWORD id, IKWData* data, DWORD index) {
  if (!data) return E_FAIL;
  if (!factory_) return S_OK;
  bool hasCurrent = false;
  const DWORD current = CurrentId(&hasCurrent);
  const int32_t oldTop = hasCurrent ? TopOf(current) : 0;
  listPanel_->BeginUpdate();
  const bool inserted = InsertOne(itemType, id, data, index);
  // The new row is already counted, so size - 1 is the position of an appended one and the limit
  // matches the one in InsertOne.
  if (inserted) Restack(std::min<size_t>(index, order_.size() - 1));
  listPanel_->EndUpdate();
  layoutFlag_ = true;
  // Inside an outer update the scroll position is left alone.
  if (inserted && hasCurrent && updateDepth_ == 0) KeepInPlace(current, oldTop);
  return S_OK;
}

HRESULT CKWCollectionListView::InsertRows(IKWArray* rows) {
  if (!rows || !scrollView_) return E_FAIL;
  if (!factory_) return S_OK;
  bool hasCurrent = false;
  const DWORD current = CurrentId(&hasCurrent);
  const int32_t oldTop = hasCurrent ? TopOf(current) : 0;
  BeginUpdate();
  listPanel_->BeginUpdate();
  // Becomes the topmost position touched, so that one Restack serves the whole batch. If nothing
  // was inserted it still equals the row count and no Restack follows.
  size_t first = order_.size();
  for (size_t i = 0; i < rows->GetCount(); ++i) {
    KWValue v;
    if (!rows->GetValue(i, &v) || !v.data) continue;
    IKWData* entry = v.data;
    CKWComPtr<IKWData> data;
    entry->GetData("data", &data);
    if (!data) continue;
    // Entries are applied in turn, so an index counts the rows that earlier entries of the same
    // batch put in.
    const DWORD index = entry->GetDWord("index");
    if (InsertOne(entry->GetDWord("dwItemType"), entry->GetDWord("dwId"), data, index))
      first = std::min<size_t>(first, std::min<size_t>(index, order_.size() - 1));
  }
  if (first < order_.size()) Restack(first);
  listPanel_->EndUpdate();
  EndUpdate();
  if (hasCurrent) KeepInPlace(current, oldTop);
  layoutFlag_ = true;
  return S_OK;
}

void CKWCollectionListView::RemoveOne(DWORD id, DWORD* nextId) {
  auto it = rows_.find(id);
  if (it == rows_.end()) {
    if (rows_.empty()) SetCurrent(nullptr);
    return;
  }
  const size_t at = PositionOf(id);
  // *nextId holds the row to go to next and moves when that very row is removed: to the row below,
  // or from the last row to the one above. With rows 7, 8, 9, removing 8 gives 9 and removing 9
  // then gives 7. When the sole row goes, it keeps its value.
  if (id == *nextId && order_.size() > 1) *nextId = at + 1 < order_.size() ? order_[at + 1]->id : order_[at - 1]->id;
  if (multiEnabled_) {
    std::erase(selection_, id);
    if (selection_.empty() && multiMode_) EndMultiMode();
  }
  // This reference keeps the row alive after its record is erased, since Destroy is called on it
  // further down.
  CKWComPtr<IKWCollectionItem> row = it->second.row;
  if (it->second.pending) --pendingCount_;
  byElement_.erase(IdentityOf(row));
  if (group_) group_->RemoveMember(row);
  // Frees the record, which leaves order_ with a dangling entry until the next statement removes
  // it.
  rows_.erase(it);
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(at));
  tops_.erase(tops_.begin() + static_cast<std::ptrdiff_t>(at));
  row->Destroy();
  // Has to run per removal, since the next one in RemoveRows takes its position from the records.
  Restack(at);
  if (rows_.empty()) SetCurrent(nullptr);
}

HRESULT CKWCollectionListView::RemoveRow(DWORD id, DWORD* nextId) {
  DWORD next = CurrentId();
  RemoveOne(id, &next);
  if (nextId) *nextId = next;
  return S_OK;
}

HRESULT CKWCollectionListView::RemoveRows(IKWArray* ids, DWORD* nextId) {
  if (!ids) return E_FAIL;
  // One value is carried through the whole loop, so a replacement that is itself removed later is
  // replaced in turn. The id is handed to the caller and not selected here.
  DWORD next = CurrentId();
  BeginUpdate();
  for (size_t i = 0; i < ids->GetCount(); ++i) RemoveOne(ids->GetDWord(i), &next);
  EndUpdate();
  if (nextId) *nextId = next;
  return S_OK;
}

HRESULT CKWCollectionListView::RemoveAllRows() {
  if (!listPanel_ || !group_) return E_FAIL;
  // An empty list returns early, without touching the multi mode or the selection.
  if (rows_.empty()) return S_OK;
  BeginUpdate();
  listPanel_->BeginUpdate();
  // From the last row up, so that each leaves the end of the panel's children.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    group_->RemoveMember((*it)->row);
    (*it)->row->Destroy();
  }
  rows_.clear();
  byElement_.clear();
  order_.clear();
  tops_.clear();
  pendingCount_ = 0;
  SetCurrent(nullptr);
  Restack(0);
  listPanel_->EndUpdate();
  EndUpdate();
  if (multiEnabled_) {
    if (multiMode_) EndMultiMode();
    selection_.clear();
  }
  return S_OK;
}

HRESULT CKWCollectionListView::MoveRow(DWORD id, DWORD index) {
  CollectionListRow* r = RowOf(id);
  // Takes the final position, which must be an existing one; an index equal to the row count does
  // nothing. In a, b, c, d, moving a to 2 gives b, c, a, d.
  if (!listPanel_ || index > order_.size() || !r || index >= order_.size()) return S_OK;
  const size_t from = PositionOf(id);
  if (from == index) return S_OK;
  const int32_t oldTop = tops_[from];
  BeginUpdate();
  listPanel_->BeginUpdate();
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(from));
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(index), r);
  listPanel_->MoveChild(r->row, index);
  // Rows above both the old and the new position keep their tops, so restacking starts at the
  // smaller of the two.
  Restack(std::min<size_t>(from, index));
  listPanel_->EndUpdate();
  EndUpdate();
  KeepInPlace(id, oldTop);
  return S_OK;
}

HRESULT CKWCollectionListView::UpdateRow(DWORD id, IKWData* data) {
  CollectionListRow* r = RowOf(id);
  if (!factory_ || !r) return S_OK;
  factory_->UpdateItem(&r->itemType, data, r->row);
  // The row now shows newer content than the stored data. Clearing the pending mark and the data
  // keeps a later fill from putting the older content back.
  if (r->pending) --pendingCount_;
  r->pending = false;
  r->data = nullptr;
  if (Remeasure(r)) Restack(r->at);
  return S_OK;
}

HRESULT CKWCollectionListView::RefreshRowStatus(DWORD id) {
  CollectionListRow* r = RowOf(id);
  if (!factory_ || !r) return S_OK;
  // A pending row has not been given its content yet, so its stored data goes along; a filled one
  // is refreshed with null data.
  return factory_->RefreshItemStatus(&r->itemType, r->pending ? r->data.get() : nullptr, r->row);
}

HRESULT CKWCollectionListView::SelectRow(DWORD id) {
  CollectionListRow* r = RowOf(id);
  if (!listPanel_ || !r) return S_OK;
  const DWORD old = CurrentId();
  // In multi mode the former row keeps its state, as several rows may be marked there.
  if (CollectionListRow* before = RowOf(old); before && before != r && !multiMode_) before->row->SetState(kRowStateNormal);
  SetCurrent(r);
  r->row->SetState(kRowStatePressed);
  if (multiEnabled_) selection_.assign(1, id);
  // Selecting the row that is already current reports no change of current row, but the click
  // event below is fired all the same.
  if (old != id) FireCurrentChanged(old, id, false);
  FireRowEvent(kListCtrlRowClicked, *r, nullptr, false);
  ScrollIntoView(id);
  return S_OK;
}

void CKWCollectionListView::ScrollIntoView(DWORD id) {
  CollectionListRow* r = RowOf(id);
  if (!r) return;
  const int32_t top = TopOf(id), pos = ScrollPos(), view = ViewHeight();
  // Scrolls by the least that is needed. With a view 300 high at position 100, a row at 380 that
  // is 60 high ends at 440, so the view moves by 440 - 400 = 40. A row wholly in view moves
  // nothing.
  if (top < pos) ScrollBy(top - pos);
  else if (top + r->height > pos + view) ScrollBy(top + r->height - pos - view);
}

// ---- filling what comes into view ----
void CKWCollectionListView::Fill(CollectionListRow* r) {
  // Expects a pending row and a factory, which FillVisibleRows checks beforehand; a second call
  // for the same row would lower the count wrongly.
  factory_->UpdateItem(&r->itemType, r->data, r->row);
  r->data = nullptr;
  r->pending = false;
  --pendingCount_;
}

// A row's content may change its height: the rows below it then move.
bool CKWCollectionListView::Remeasure(CollectionListRow* r) {
  const int32_t height = SizeToMeasure(r->row);
  if (height == r->height) return false;
  r->height = height;
  return true;
}

void CKWCollectionListView::FillVisibleRows() {
  if (!layoutFlag_) return;
  // Cleared before the work, so a scroll or extent event arriving during the fill sets it again
  // and asks for another pass.
  layoutFlag_ = false;
  if (!factory_ || !listPanel_ || pendingCount_ == 0 || order_.empty()) return;
  const int32_t viewTop = ScrollPos(), viewBottom = viewTop + ViewHeight();
  // The rows lie one under another: the first in view is found by its top, not by a walk.
  auto first = std::upper_bound(tops_.begin(), tops_.end(), viewTop);
  // upper_bound finds the first row that starts below the view's top, so the one before it covers
  // that edge. With tops 0, 60, 120, 180 and the view at 130 it finds 180, and the step back gives
  // the row at 120.
  size_t at = first == tops_.begin() ? 0 : static_cast<size_t>(first - tops_.begin()) - 1;
  std::vector<CollectionListRow*> filled;
  listPanel_->BeginUpdate();
  for (; at < order_.size() && tops_[at] < viewBottom; ++at) {
    CollectionListRow& r = *order_[at];
    // The second test drops a row that ends at or above the view's top, as the last one does when
    // the view stands past all rows.
    if (r.pending && tops_[at] + r.height > viewTop) {
      Fill(&r);
      filled.push_back(&r);
    }
  }
  listPanel_->EndUpdate();
  // Filled rows are measured once laid out with their content; the rows below a changed one move.
  size_t changed = order_.size();
  for (CollectionListRow* r : filled)
    if (Remeasure(r)) changed = std::min(changed, r->at);
  // One pass from the topmost changed row is enough, because it carries the height changes of all
  // the rows below it.
  if (changed < order_.size()) Restack(changed);
}

HRESULT CKWCollectionListView::OnScrolled(PWEventArgs* /*args*/) {
  // Filling is left to FillVisibleRows, so a burst of scroll events leads to one pass.
  layoutFlag_ = true;
  return S_OK;
}
HRESULT CKWCollectionListView::OnBarAtTop(PWEventArgs* /*args*/) {
  layoutFlag_ = true;
  FireAtEnd(kListCtrlAtTop);
  return S_OK;
}
HRESULT CKWCollectionListView::OnBarAtBottom(PWEventArgs* /*args*/) {
  // Reaching the end is also a scroll, so the flag is set before the event goes out; rows that a
  // listener then inserts set it once more.
  layoutFlag_ = true;
  FireAtEnd(kListCtrlAtBottom);
  return S_OK;
}
