// The view factories of the detail pane: a factory picks the detail view an item needs, creates
// it under the pane and refills it later. The base factory's class id is IKWViewFactory's id; the
// personal and the group window's factories have ids of their own.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWLogic.h"
#include "public/IKWCollectionView.h"

struct IKWViewFactory : IKWLogic {
  KW_DECLARE_IID("BED6C109-DEFB-4B65-897C-D3D8DF988E1B");
  // The type is read once through the pointer. E_FAIL for a null item or out-pointer; S_OK
  // otherwise, `view` left null when no view was made.
  virtual HRESULT CreateView(const DWORD* itemType, IKWData* item, IPWFrame* parent, IKWCollectionView** view) = 0;
  // Refills a view this factory made; E_FAIL for a null item or view, S_OK otherwise.
  virtual HRESULT UpdateView(const DWORD* itemType, IKWData* item, IKWCollectionView* view) = 0;

 protected:
  ~IKWViewFactory() = default;
};

// The personal window's factory: no operations of its own.
struct IKWCollectViewFactory : IKWViewFactory {
  KW_DECLARE_IID("20563F25-81E3-4825-80FD-2B0014777A40");

 protected:
  ~IKWCollectViewFactory() = default;
};

// A group window's factory keeps the group it serves.
struct IKWGroupViewFactory : IKWViewFactory {
  KW_DECLARE_IID("39909830-81D0-4D89-A020-A9FC3A840626");
  virtual HRESULT SetGroupId(DWORD groupId) = 0;
  // S_OK and nothing written without `groupId`.
  virtual HRESULT GetGroupId(DWORD* groupId) = 0;

 protected:
  ~IKWGroupViewFactory() = default;
};
