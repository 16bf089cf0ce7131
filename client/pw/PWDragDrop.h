// Drag and drop of the framework. A drag starts from a drag-begin event (kPWEventDragBegin) of
// an element: a handler puts a data object (and a drop source) into PWEventArgs::drag, and the
// framework runs the drag loop: each mouse move asks the source whether to go on (Escape
// cancels, releasing the left button drops) and tells the target under the mouse, an
// IKWDropTarget registered for the element or an ancestor, or else the element itself through
// the events kPWEventDragEnter, kPWEventDragOver, kPWEventDragLeave and kPWEventDrop (their
// handlers read PWEventArgs::drag and write the effect they take). A drop over a target that
// took no effect is a leave: the drag ends with kDROPEFFECT_NONE. UI thread only.
#pragma once

#include "client/pw/IPWElement.h"
#include "client/shell/KWOle.h"

struct PWDragInfo {
  // Drag begin: filled by a handler (a missing source gets the default one).
  CKWComPtr<IKWDataObject> data;
  CKWComPtr<IKWDropSource> source;
  DWORD allowedEffects = kDROPEFFECT_COPY | kDROPEFFECT_MOVE | kDROPEFFECT_LINK;
  // Target events: the key state and the mouse on the screen; `effect` comes in as none and goes
  // out as what the target takes (within the allowed effects).
  DWORD keyState = 0;
  PWPoint screenPt{};
  DWORD effect = kDROPEFFECT_NONE;
};

// Where a drag ends.
enum PWDragEnd : DWORD {
  kPWDragEndRelease = 0,  // the left button is released over the target
  kPWDragEndEscape = 1,   // Escape is pressed over it
};

// The framework forgets an element's drop target when the element object goes.
void PWForgetDropTarget(void* elementCore);

namespace Util {
namespace PW {
// The element's drop target (null: none); the framework forgets it when the element goes.
HRESULT RegisterDragDrop(IPWElement* element, IKWDropTarget* target);
HRESULT RevokeDragDrop(IPWElement* element);

// The drag loop, stepped by input. BeginDrag raises the drag-begin event at a screen point:
// S_OK when a drag started, S_FALSE when no handler offered data. E_FAIL while one runs.
HRESULT BeginDrag(IPWElement* from, PWPoint screenPt, DWORD keyState);
// The mouse at a screen point with a key state (without kMK_LBUTTON: released).
HRESULT DragMouse(PWPoint screenPt, DWORD keyState);
// Escape pressed during the drag.
HRESULT DragEscape(DWORD keyState);
// Whether a drag runs, and the effect of the last one that ended (none when cancelled).
bool IsDragging();
DWORD GetLastDropEffect();
// The drop source used when a drag-begin handler gives none.
HRESULT CreateDefaultDropSource(IKWDropSource** out);
}  // namespace PW
}  // namespace Util
