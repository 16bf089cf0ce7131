// The innermost list logic: it keeps the rows of the list control in step with one order record
// and one data tree per shown item (position k of the order vector is row k), turns the
// control's element events into the window's event-centre events, and follows the item events
// of the window. It knows nothing of loading or paging; the paging list logic wraps it. UI thread
// only.
#pragma once

#include <map>
#include <vector>

#include "core/base/KWForwardingLogic.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWElementEventMap.h"
#include "public/IKWListViewLogic.h"
#include "window/list/IKWCollectionListView.h"
#include "window/providers/CollectOrderRecord.h"

class CKWBaseListViewLogic : public CKWForwardingLogic<IKWBaseListViewLogic, IKWLogic>,
                             public IKWEventHandler,
                             public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWBaseListViewLogic);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWBaseListViewLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  CKWBaseListViewLogic();
  ~CKWBaseListViewLogic() override;

  HRESULT Attach(IPWFrame* pList, IKWData* pInit) override;
  HRESULT GetEntity(IPWFrame** ppList) override;
  HRESULT GetFirstId(DWORD* pdwId, BOOL* pbHas) override;
  HRESULT GetLastId(DWORD* pdwId, BOOL* pbHas) override;
  HRESULT Clear() override;
  HRESULT AddItem(DWORD dwId, IKWData* pItem) override;
  HRESULT RemoveItem(DWORD dwId) override;
  HRESULT AddItems(IKWArray* pItems) override;
  HRESULT RemoveItems(IKWArray* pIds) override;
  HRESULT ReplaceItem(DWORD dwOldId, DWORD dwNewId, IKWData* pItem) override;
  HRESULT UpdateItem(DWORD dwId, IKWData* pItem) override;
  HRESULT RefreshItemStatus(DWORD dwId) override;
  HRESULT ContainsItem(DWORD dwId, BOOL* pbContains) override;
  HRESULT SelectItem(DWORD dwId) override;
  HRESULT SelectPrevItem(DWORD dwIgnored, DWORD* pdwId) override;
  HRESULT SelectNextItem(DWORD dwIgnored, DWORD* pdwId) override;

  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

 private:
  // The batch insert behind AddItems: one sort, one pass for the indexes, one control call.
  void AddItemDirect(IKWArray* pItems);
  // Position of the id's record in the order vector, or npos.
  size_t PositionOf(DWORD dwId) const;
  bool IsKnown(DWORD dwId) const { return items_.count(dwId) != 0; }
  bool EraseRecord(DWORD dwId);
  // Rebuilds the record of a shown item from its data and puts it where the order says; the
  // other records keep their order. The row follows when its position changed.
  void Reorder(DWORD dwId, IKWData* pItem);
  // Fires on the event centre under the window of the list control; nothing without one.
  void Fire(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data);
  // Fires the event with the stored item: (id, its uuidId, its data).
  void FireItem(DWORD eventId, DWORD dwId);
  CKWStringW UuidOf(DWORD dwId) const;
  HRESULT SelectNeighbour(bool previous, DWORD* pdwId);

  // Element events of the list control.
  HRESULT OnRowClicked(PWEventArgs* args);
  HRESULT OnRowRightClicked(PWEventArgs* args);
  HRESULT OnRowClick(PWEventArgs* args, const char16_t* logBefore, const char16_t* logAfter);
  HRESULT OnRowDoubleClicked(PWEventArgs* args);
  HRESULT OnStatusIconClicked(PWEventArgs* args);
  HRESULT OnCurrentChanged(PWEventArgs* args);
  HRESULT OnClickOutsideRows(PWEventArgs* args);
  HRESULT OnEnterOnRow(PWEventArgs* args);
  HRESULT OnMoreClicked(PWEventArgs* args);
  HRESULT OnSelectionRefused(PWEventArgs* args);
  HRESULT OnAtBottom(PWEventArgs* args);
  HRESULT OnArrowKey(PWEventArgs* args);

  std::vector<CollectOrderRecord> order_;
  std::map<DWORD, CKWComPtr<IKWData>> items_;
  CKWComPtr<IKWCollectionListView> list_;
  CKWElementEventMap<CKWBaseListViewLogic> events_;
};
