/*
 * Converts between a window's state and a data record, in both directions. The record holds
 * position and size, while the window takes and gives edges, so each direction has to convert. A
 * maximised record restores only that state, not its rectangle.
 */
#include "editor/windows/EditWndPlacement.h"

#include "client/shell/KWScreen.h"
#include "core/base/ConfigAccess.h"

void ShowEditWndWithPlacement(IPWWindow* window) {
  if (!window) return;
  bool zoomed = false;
  int width = 0;
  int height = 0;
  Util::Shell::GetPrimaryScreenSize(&width, &height);
  CKWComPtr<IKWData> placement;
  if (LoadEditorPlacement(&placement, width, height) && placement) {
    if (placement->GetInt("bZoomed", 0) != 0) {
      zoomed = true;
    } else {
      const int x = placement->GetInt("nX", 0);
      const int y = placement->GetInt("nY", 0);
      // Right and bottom are computed: nX 100 with nWidth 800 gives a right edge of 900.
      window->SetPlacement(PWRect{x, y, x + placement->GetInt("nWidth", 0), y + placement->GetInt("nHeight", 0)});
    }
  } else {
    window->CenterWindow(0);
  }
  window->Show();
  window->Restore();
  window->Activate();
  // Comes after Restore, which returns a window to its normal size and would undo it.
  if (zoomed) window->Maximize();
}

CKWComPtr<IKWData> EditWndPlacementOf(IPWWindow* window) {
  if (!window) return nullptr;
  PWRect rc{};
  window->GetPlacement(&rc);
  DWORD state = kPWShowNormal;
  window->GetShowState(&state);
  CKWComPtr<IKWData> placement;
  Util::Data::CreateKWData(&placement);
  if (!placement) return nullptr;
  placement->SetInt("nX", rc.left);
  placement->SetInt("nY", rc.top);
  placement->SetInt("nWidth", rc.Width());
  placement->SetInt("nHeight", rc.Height());
  placement->SetInt("bZoomed", state == kPWShowMaximized ? 1 : 0);
  return placement;
}
