// The own operations of the per-type views made here, after the view interface. Each class is
// made by its interface's id.
#pragma once

#include "public/IKWCollectionView.h"

struct IKWCollectionUnknownView : IKWCollectionView {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809131");
  // S_OK whether or not the page has the child.
  virtual HRESULT SetImage(const char16_t* picture) = 0;
  virtual HRESULT SetSummary(const char16_t* text) = 0;

 protected:
  ~IKWCollectionUnknownView() = default;
};
