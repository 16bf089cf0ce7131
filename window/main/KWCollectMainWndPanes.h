// The personal window's panes beyond their areas: the line the list panel draws at both its
// edges, the least widths of the main and content panels, and the splitter guide, a tip that
// points at the first splitter a second after the window is built until the user has dragged a
// splitter once.
#pragma once

#include "client/pw/IPWElement.h"
#include "client/pw/IPWWidgets.h"
#include "core/async/KWTimerDelegate.h"
#include "items/base/KWElementEventMap.h"

// The least widths of the split panels.
inline constexpr int32_t kMainPanelLeastWidth = 582;
inline constexpr int32_t kContentPanelLeastWidth = 320;

class CKWCollectMainWndPanes {
 public:
  CKWCollectMainWndPanes();
  ~CKWCollectMainWndPanes();
  CKWCollectMainWndPanes(const CKWCollectMainWndPanes&) = delete;
  CKWCollectMainWndPanes& operator=(const CKWCollectMainWndPanes&) = delete;

  // The list panel's line texture, drawn on each paint of the panel.
  void SetUpListLine(IPWFrame* root);
  // The panels' size limits, then the splitter guide (after the placement was applied).
  void SetUpSplitters(IPWFrame* root);
  // The window went: its subscriptions and a guide not yet shown go with it.
  void Clear();

  HRESULT OnListPanelPaint(PWEventArgs* message, DWORD, DWORD, DWORD);
  HRESULT OnSplitterDrag(PWEventArgs* args);
  HRESULT OnTimer(DWORD timerId);

 private:
  void ShowSplitGuide();

  CKWComPtr<IPWFrame> root_;
  CKWComPtr<IPWTexture> line_;
  CKWComPtr<IPWElement> splitters_[2];
  CKWElementEventMap<CKWCollectMainWndPanes> events_{this};
  CKWElementEventMapEx<CKWCollectMainWndPanes> paints_{this};
  CKWComPtr<CKWTimerDelegate<CKWCollectMainWndPanes>> timer_;
};
