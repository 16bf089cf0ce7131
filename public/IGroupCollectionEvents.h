// The group collections' event interface. The module raises these events to every listener
// registered with the platform core under this interface id, by the event's name.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IGroupCollectionEvents : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1021");

  virtual HRESULT CloseGroupCollectWnd() = 0;
  virtual HRESULT DestroyGroupCollectWnd() = 0;
  virtual HRESULT SelectCollectionCategory(DWORD dwCategory) = 0;
  // pParam {bAsc}.
  virtual HRESULT OnSyncServerDataEvent(DWORD dwGroupID, IKWData* pParam) = 0;
  // eUpdate: the outcome of the list pull; pData may be null.
  virtual HRESULT OnUpdateListEvent(DWORD dwGroupID, int eUpdate, IKWData* pData) = 0;
  // eLoad: GROUPCOLLECTION::eLoadData_Success; pData {arrLids, dwGroupID, dwBit, strKeyword,
  // bNoMore, and bReload for a first page}.
  virtual HRESULT OnLoadDataEvent(DWORD dwGroupID, int eLoad, IKWData* pData) = 0;
  // bSucceeded 0 or 1.
  virtual HRESULT OnDelCollectionResultEvent(DWORD dwGroupID, int bSucceeded, IKWData* pOprResult) = 0;

 protected:
  ~IGroupCollectionEvents() = default;
};
