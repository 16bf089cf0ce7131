// The personal collection's list logic: the outermost of the three list logics. It wraps the
// paging list logic and ties the list to the personal collection: the personal provider with the
// picture filter, item data from the collection manager, the next local page, the footer and the
// empty page after each load, voice files of shown voice items, re-uploads from a row's status,
// the row menu (delete, add to or move to a folder) with the batch operations behind it, and the
// two notification bars (the multi-selection tip, the selection limit). UI thread only.
#pragma once

#include <map>
#include <memory>

#include "client/basalt/KWString.h"
#include "client/com/KWGuid.h"
#include "client/pw/IPWMenuBuilder.h"
#include "core/async/KWTimerDelegate.h"
#include "hostui/yellowbar/IKWCollectYellowBar.h"
#include "items/base/KWElementEventMap.h"
#include "public/IKWListViewLogic.h"
#include "window/main/KWOuterListLogic.h"
#include "window/main/KWRowMenu.h"

inline constexpr GUID CLSID_KWCollectListViewLogic = KWGuidLiteral("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809464");
// The personal list's two contributions to its row menu, and the ids they are registered with.
inline constexpr GUID KWCollectRowMenuFolders = KWGuidLiteral("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809470");
inline constexpr GUID KWCollectRowMenuDelete = KWGuidLiteral("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809471");
inline constexpr DWORD kCollectRowMenuFoldersId = 1;
inline constexpr DWORD kCollectRowMenuDeleteId = 2;

// The list's selection limit, and how long after the list was attached the multi-selection tip
// comes.
inline constexpr DWORD kCollectListSelectionLimit = 50;
inline constexpr DWORD kMultiSelTipsDelayMs = 1000;

class CKWCollectListViewLogic : public CKWOuterListLogic<IKWListViewLogic>,
                                public IKWRowMenuHandler,
                                public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = CLSID_KWCollectListViewLogic;

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWListViewLogic)
    KW_INTERFACE_ENTRY(IKWBaseListViewLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWListDataLoader)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  CKWCollectListViewLogic();
  ~CKWCollectListViewLogic() override;

  // ---- what this logic does itself; the rest goes to the paging list logic ----
  HRESULT Attach(IPWFrame* pList, IKWData* pInit) override;
  HRESULT GetItemData(DWORD dwId, IKWData** ppItem) override;
  HRESULT OnFilterNotify(DWORD dwCode, IKWData* pData) override;

  // ---- IKWListDataLoader ----
  HRESULT LoadLocalNext() override;

  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

  HRESULT OnTimer(DWORD timerId);

  // ---- the row menu's contributions (KWCollectListMenu.cpp) ----
  HRESULT BuildRowMenuEntry(DWORD contribution, IKWData* context, IKWData** entry) override;
  HRESULT RunRowMenuCommand(DWORD contribution, IKWData* chosen, IKWData* context) override;

 private:
  // ---- items and loads ----
  void FetchVoice(DWORD id) override;
  void WriteVoice(DWORD id, const CKWStringW& path) override;
  HRESULT OnStatusClicked(DWORD id, IKWData* data);
  HRESULT OnFolderChanged(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data);
  void ShowEmptyPage(bool empty) override;
  bool DescEnd() override;
  bool FolderHasMore() override;

  // ---- the row menu and its commands (KWCollectListMenu.cpp) ----
  HRESULT OnRowClicked(PWEventArgs* args);
  HRESULT OnRowRightClicked(PWEventArgs* args);
  CKWComPtr<IKWData> FolderSubMenuEntry(DWORD itemFolder);
  void DeleteSelected();
  void MoveSelected(DWORD index);

  // ---- the notification bars (KWCollectListTips.cpp) ----
  void ShowMultiSelTips();
  void ShowSelectionLimitTips();
  HRESULT OnTipBarClosed(DWORD eventId, IPWElement* sender, PWEventArgs* args);
  void DropTipBar();

  DWORD CurrentFolder();

  struct FolderEntry {
    DWORD dwSrvFID = 0;
    CKWStringW strFolder;
  };

  std::unique_ptr<CKWElementEventMap<CKWCollectListViewLogic>> events_;
  CKWRowMenu rowMenu_{this, KWMenuPoint::TrovaryRowMenu};
  CKWComPtr<CKWTimerDelegate<CKWCollectListViewLogic>> timer_;
  std::map<DWORD, FolderEntry> folderMenu_;
  // Whether the folder entries of the open menu add to a folder (all folders shown) or move.
  bool menuAddsTo_ = false;
  CKWComPtr<IKWCollectYellowBar> tipBar_;
};
