// The own operation of the file view, after the view interface; the view is made by this
// interface's id.
#pragma once

#include "client/basalt/KWData.h"
#include "public/IKWCollectionView.h"

struct IKWFileView : IKWCollectionView {
  KW_DECLARE_IID("B5F621EB-74B3-4DE9-AF39-08EDB2C21A64");
  // Copies the item's keys into the view's data; what is shown does not change.
  virtual HRESULT SetContent(IKWData* itemData) = 0;

 protected:
  ~IKWFileView() = default;
};
