// The drop source of a drag of collected items: Escape cancels, releasing the left button
// drops, and the system's cursors show the effect.
#pragma once

#include "client/shell/KWOle.h"

class CCollectDropSource : public IKWDropSource, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDropSource)
  KW_END_INTERFACE_MAP()

  static HRESULT CreateInstance(IKWDropSource** out) { return KWCreateObject<CCollectDropSource>(out); }

  HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override {
    if (escapePressed) return kDRAGDROP_S_CANCEL;
    return (keyState & kMK_LBUTTON) ? S_OK : kDRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD /*effect*/) override { return kDRAGDROP_S_USEDEFAULTCURSORS; }
};
