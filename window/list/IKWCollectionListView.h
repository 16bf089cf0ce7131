// The item list control of the collection windows: rows made by the item factory, filled when
// they come into view, selected by mouse, keys, Ctrl and Shift, and dragged onto folders.
#pragma once

#include "client/basalt/KWData.h"
#include "client/pw/IPWElement.h"
#include "public/IKWItemFactory.h"

struct IKWCollectionListView : IPWFrame {
  KW_DECLARE_IID("3E5C1B77-92A4-4D0F-8B61-7C24F0A95133");
  // E_FAIL for a missing factory.
  virtual HRESULT SetItemFactory(IKWItemFactory* factory) = 0;
  virtual HRESULT SetMultiSelect(BOOL enable) = 0;
  virtual HRESULT SetOwnerFlag(DWORD flag) = 0;
  virtual HRESULT GetOwnerFlag(DWORD* flag) = 0;
  // KWListFooterState; the current state changes nothing.
  virtual HRESULT SetFooterState(DWORD state) = 0;
  virtual HRESULT GetFooterState(DWORD* state) = 0;
  virtual HRESULT SetSelectionLimit(DWORD limit) = 0;
  virtual HRESULT GetSelectionLimit(DWORD* limit) = 0;
  virtual HRESULT HasRow(DWORD id, BOOL* has) = 0;
  virtual HRESULT RemoveAllRows() = 0;
  // A new array of the selected ids, in selection order.
  virtual HRESULT GetSelectedIds(IKWArray** ids) = 0;
  // `nextId`: the id to select next.
  virtual HRESULT RemoveRow(DWORD id, DWORD* nextId) = 0;
  virtual HRESULT RemoveRows(IKWArray* ids, DWORD* nextId) = 0;
  virtual HRESULT InsertRow(DWORD itemType, DWORD id, IKWData* data, DWORD index) = 0;
  // Trees {dwId, dwItemType, index, data}, their positions final and ascending.
  virtual HRESULT InsertRows(IKWArray* rows) = 0;
  virtual HRESULT SelectRow(DWORD id) = 0;
  // Nothing written while no row is current.
  virtual HRESULT GetSelectedId(DWORD* id) = 0;
  virtual HRESULT MoveRow(DWORD id, DWORD index) = 0;
  virtual HRESULT UpdateRow(DWORD id, IKWData* data) = 0;
  virtual HRESULT RefreshRowStatus(DWORD id) = 0;

 protected:
  ~IKWCollectionListView() = default;
};
