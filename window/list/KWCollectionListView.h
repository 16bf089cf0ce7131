// The item list control: one row per item, made by the item factory when inserted but filled
// with its content only when it first comes into view; the selection (one row, or a Ctrl and
// Shift selection up to a limit), mouse, keys and wheel reported as the control's own events;
// drags of the selected rows; and the footer under the last row.
#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "client/pw/IPWWidgets.h"
#include "items/base/KWControlBase.h"
#include "items/base/KWElementEventMap.h"
#include "public/IKWCollectionItem.h"
#include "window/list/IKWCollectionListView.h"
#include "window/list/KWCollectionListFooter.h"

class CKWCollectionListView : public CKWControlBase<IKWCollectionListView, IPWFrame>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionListView);
  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionListView)
  KW_END_INTERFACE_MAP()

  CKWCollectionListView();
  ~CKWCollectionListView() override;

  // ---- frame operations ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT BeginUpdate() override;
  HRESULT EndUpdate() override;
  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override;

  // ---- own operations ----
  HRESULT SetItemFactory(IKWItemFactory* factory) override;
  HRESULT SetMultiSelect(BOOL enable) override;
  HRESULT SetOwnerFlag(DWORD flag) override;
  HRESULT GetOwnerFlag(DWORD* flag) override;
  HRESULT SetFooterState(DWORD state) override;
  HRESULT GetFooterState(DWORD* state) override;
  HRESULT SetSelectionLimit(DWORD limit) override;
  HRESULT GetSelectionLimit(DWORD* limit) override;
  HRESULT HasRow(DWORD id, BOOL* has) override;
  HRESULT RemoveAllRows() override;
  HRESULT GetSelectedIds(IKWArray** ids) override;
  HRESULT RemoveRow(DWORD id, DWORD* nextId) override;
  HRESULT RemoveRows(IKWArray* ids, DWORD* nextId) override;
  HRESULT InsertRow(DWORD itemType, DWORD id, IKWData* data, DWORD index) override;
  HRESULT InsertRows(IKWArray* rows) override;
  HRESULT SelectRow(DWORD id) override;
  HRESULT GetSelectedId(DWORD* id) override;
  HRESULT MoveRow(DWORD id, DWORD index) override;
  HRESULT UpdateRow(DWORD id, IKWData* data) override;
  HRESULT RefreshRowStatus(DWORD id) override;

  // What tests read: rows still waiting for their content, and the rows filled so far.
  size_t PendingCount() const { return pendingCount_; }

 private:
  struct CollectionListRow {
    DWORD id = 0;
    bool pending = true;
    DWORD itemType = 0;
    CKWComPtr<IKWCollectionItem> row;
    CKWComPtr<IKWData> data;
    int32_t height = 0;
    // The row's place in the display order, kept by every restack.
    size_t at = 0;
  };

  // ---- rows (KWCollectionListView.cpp) ----
  bool InsertOne(DWORD itemType, DWORD id, IKWData* data, DWORD index);
  // Removes one row; `nextId` moves off it when it is the current one.
  void RemoveOne(DWORD id, DWORD* nextId);
  // Lays the rows out one under another from a position on, the footer under the last.
  void Restack(size_t from);
  size_t PositionOf(DWORD id) const;
  CollectionListRow* RowOf(DWORD id);
  int32_t TopOf(DWORD id) const;
  // Scrolls by how far a row moved, so that it stays where the user sees it.
  void KeepInPlace(DWORD id, int32_t oldTop);
  void ScrollBy(int32_t delta);
  int32_t ScrollPos() const;
  int32_t ViewHeight() const;
  void FillVisibleRows();
  void Fill(CollectionListRow* row);
  // Takes the row's height from what it now holds; true when it changed.
  bool Remeasure(CollectionListRow* row);
  DWORD CurrentId(bool* has = nullptr) const;
  void SetCurrent(CollectionListRow* row);
  void ScrollIntoView(DWORD id);
  HRESULT OnScrolled(PWEventArgs* args);
  HRESULT OnBarAtTop(PWEventArgs* args);
  HRESULT OnBarAtBottom(PWEventArgs* args);

  // ---- input and selection (KWCollectionListViewInput.cpp) ----
  // The row an event is about: its sender or the nearest parent that is a row.
  CollectionListRow* RowOfSender(IPWElement* sender);
  bool HandleRowEvent(CollectionListRow* row, IPWElement* sender, PWEventArgs* args);
  void OnLeftClick(CollectionListRow* row, PWEventArgs* args);
  void OnRightClick(CollectionListRow* row, PWEventArgs* args);
  void OnDoubleClick(CollectionListRow* row, PWEventArgs* args);
  void OnDragBegin(CollectionListRow* row, PWEventArgs* args);
  void OnWheel(PWEventArgs* args);
  bool InSelection(DWORD id) const;
  void ShowAllUnselected();
  void ShowSelectionStates(DWORD clicked);
  void EndMultiMode();
  void FireRowEvent(DWORD id, const CollectionListRow& row, const PWEventArgs* at, bool multi);
  void FireCurrentChanged(DWORD oldId, DWORD newId, bool multi);
  // Fires one of the control's own events to its subscribers; the view's ends with an empty tree.
  void FireOwn(DWORD id, IKWData* data);
  void FireAtEnd(DWORD id);

  CKWElementEventMap<CKWCollectionListView> events_{this};
  CKWComPtr<IPWFrame> scrollView_;
  CKWComPtr<IPWFrame> scrollBar_;
  CKWComPtr<IPWFrame> scrollPanel_;
  CKWComPtr<IPWFrame> listPanel_;
  CKWComPtr<IPWSelectGroup> group_;
  CKWComPtr<IKWItemFactory> factory_;
  CKWCollectionListFooter footer_;

  std::map<DWORD, CollectionListRow> rows_;
  std::unordered_map<IPWElement*, DWORD> byElement_;
  // Display order (the list panel's children; the records stay where the map put them) and each
  // row's top in the panel.
  std::vector<CollectionListRow*> order_;
  std::vector<int32_t> tops_;
  size_t pendingCount_ = 0;
  std::vector<DWORD> selection_;

  BOOL multiEnabled_ = FALSE;
  BOOL multiMode_ = FALSE;
  DWORD limit_ = 1;
  DWORD ownerFlag_ = 0;
  bool layoutFlag_ = true;
  int updateDepth_ = 0;
};
