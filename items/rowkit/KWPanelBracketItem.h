// A per-type item whose content panel takes part in the item's update brackets: each bracket
// operation goes to the panel first, then to the row.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "items/rows/KWCollectionItemWrapper.h"

template <class TMain>
class CKWPanelBracketItem : public CKWCollectionItemWrapper<TMain> {
 public:
  HRESULT BeginUpdate() override { return Both(&IPWFrame::BeginUpdate); }
  HRESULT EndUpdate() override { return Both(&IPWFrame::EndUpdate); }
  HRESULT PrepareUpdate() override { return Both(&IPWFrame::PrepareUpdate); }

 protected:
  CKWComPtr<IPWPanel> panel_;

 private:
  HRESULT Both(HRESULT (IPWFrame::*op)()) {
    if (CKWComPtr<IPWFrame> frame = panel_.template As<IPWFrame>()) (frame.get()->*op)();
    return this->Forward(op);
  }
};
