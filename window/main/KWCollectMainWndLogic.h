// The personal collection window: builds the window from its skin part with its areas (the
// drafts manager first, then profile, toolbar, sub-toolbar, content pane, list and folders, each
// subscribed to the window's event centre in that order), restores and saves the placement and
// the pane widths, shows the personal welcome icons, and adds the window's own operations (a new
// note, the capacity prompt). Everything else is the base logic's, which it wraps.
#pragma once

#include "client/pw/IPWWindow.h"
#include "items/base/KWElementEventDelegates.h"
#include "items/base/KWElementEventMap.h"
#include "window/base/KWMainWndLogicForwarder.h"
#include "window/folders/IKWCollectionFolderLogic.h"
#include "window/main/KWCollectMainWndPanes.h"

// The skin kind of the item list control in the window's skin part.
inline constexpr char kCollectionListSkinKind[] = "collectionlistview";

class CKWCollectMainWndLogic : public CKWMainWndLogicForwarder, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectMainWndLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWMainWndLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWCollectMainWndLogic)
  KW_END_INTERFACE_MAP()

  CKWCollectMainWndLogic();
  ~CKWCollectMainWndLogic() override;

  // ---- IKWMainWndLogic ----
  HRESULT CreateWnd(IKWData* data, IPWFrame** root) override;
  HRESULT OnCloseWnd(DWORD value) override;

  // ---- IKWCollectMainWndLogic ----
  HRESULT ShowWelcome(BOOL show) override;
  HRESULT ShowCapacityExceedTip() override;
  HRESULT ShowForNewItem(BOOL showTabTips) override;

  HRESULT OnRootDestroyed(IPWElement* element);

 private:
  DWORD RootHwnd() const;
  void SubscribeDrafts();
  void BuildAreas();
  void BuildListArea();
  void BuildContentArea();
  void BuildFolderArea();
  void ApplyPlacement();
  void ShowTabTipsOnce();
  void CloseTabTips();

  CKWComPtr<IPWFrame> root_;
  CKWComPtr<IKWCollectionFolderLogic> folders_;
  CKWComPtr<CKWDestroyDelegate<CKWCollectMainWndLogic>> rootGone_;
  CKWCollectMainWndPanes panes_;
  CKWComPtr<IPWWindow> tabTips_;
};
