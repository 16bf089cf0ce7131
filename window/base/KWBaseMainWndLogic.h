// The base of both collection window logics: showing the window (built once through the outer
// logic's CreateWnd, then only restored), the area logics, the status strip's notices, the
// settings menu, the delete prompts, the close request with its check for running downloads,
// the window's size state, the welcome page, and the routing of the managers' item notices to
// the list and to the window's UI events. The window logic wraps it and forwards what it does
// not override; the logic outlives its windows, so a closed window is built again on the same
// object.
#pragma once

#include "core/async/KWEventDelegates.h"
#include "core/async/KWTimerDelegate.h"
#include "core/base/KWForwardingLogic.h"
#include "items/base/KWElementEventDelegates.h"
#include "items/base/KWElementEventMap.h"
#include "public/IKWCollectMainWndLogic.h"
#include "window/base/IKWMainWndLogic.h"
#include "window/base/IKWWindowStatusNotices.h"
#include "window/base/KWAccountStatusDelegate.h"

struct IPWPopupMenu;

class CKWBaseMainWndLogic : public CKWForwardingLogic<IKWMainWndLogic, IKWLogic>,
                            public IKWCollectMainWndLogic,
                            public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWMainWndLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWMainWndLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWCollectMainWndLogic)
  KW_END_INTERFACE_MAP()

  CKWBaseMainWndLogic();
  ~CKWBaseMainWndLogic() override;

  // ---- IKWMainWndLogic ----
  HRESULT SetProfileLogic(IKWLogic* logic) override;
  HRESULT SetToolbarLogic(IKWLogic* logic) override;
  HRESULT SetSubToolbarLogic(IKWLogic* logic) override;
  HRESULT SetListLogic(IKWListViewLogic* logic) override;
  HRESULT SetViewContainerLogic(IKWViewContainerLogic* logic) override;
  HRESULT GetProfileLogic(IKWLogic** logic) override;
  HRESULT GetToolbarLogic(IKWLogic** logic) override;
  HRESULT GetSubToolbarLogic(IKWLogic** logic) override;
  HRESULT GetListLogic(IKWListViewLogic** logic) override;
  HRESULT GetViewContainerLogic(IKWViewContainerLogic** logic) override;
  HRESULT OnCloseWnd(DWORD reserved) override;
  HRESULT CreateWnd(IKWData* data, IPWFrame** root) override;
  HRESULT ShowWelcomePage(BOOL show, const char16_t* welcomeIcon, const char16_t* emptyCategoryIcon,
                          const char16_t* noResultIcon) override;

  // ---- IKWCollectMainWndLogic ----
  HRESULT GetSearchKeyword(CKWStringW* pstrKeyword) override;
  HRESULT GetSelectedFolder(DWORD* pdwFolderId) override;
  HRESULT GetSelectedCategory(DWORD* pdwCategory) override;
  HRESULT GetWndCenter(KWPoint* pPoint) override;
  HRESULT ShowWnd(void* hParent, BOOL* pbCreated) override;
  HRESULT AddItem(DWORD dwLocalId, IKWData* pItem, DWORD dwParam) override;
  HRESULT AddItems(IKWArray* pItems) override;
  HRESULT NotifyItemDel(DWORD dwLocalId) override;
  HRESULT ReplaceItem(DWORD dwOldLocalId, DWORD dwLocalId, IKWData* pItem) override;
  HRESULT OnItemUpdated(DWORD dwKind, DWORD dwLocalId, IKWData* pItem) override;
  HRESULT RefreshRow(DWORD dwLocalId) override;
  HRESULT ConfirmDelete() override;
  HRESULT ConfirmDeleteOnIndependentWnd() override;
  HRESULT IsShown(BOOL* pbShown) override;
  HRESULT ShowWelcome(BOOL bShow) override;
  HRESULT ShowCapacityExceedTip() override;
  HRESULT ShowUpdateNotice(BOOL bShow) override;
  HRESULT ShowMusicPlayStatus(IKWData* pData) override;
  HRESULT ShowFileDownloadStatus(DWORD dwLocalId, CKWStringW strFileName) override;
  HRESULT OpenEditWnd(IKWData* pParam) override;
  HRESULT ShowForNewItem(BOOL bFromTab) override;
  HRESULT IsOpen(BOOL* pbOpen) override;
  HRESULT UpdateRow(DWORD dwLocalId, IKWData* pItem, DWORD dwMode) override;
  HRESULT RefreshCapacity() override;

  // ---- handlers ----
  HRESULT OnSettingClick(PWEventArgs* args);
  HRESULT OnMenuCommand(PWEventArgs* args);
  HRESULT OnCloseRequest(PWEventArgs* args);
  HRESULT OnSizeEvent(DWORD eventId, IPWElement* sender, PWEventArgs* args);
  HRESULT OnRootGone(IPWElement* element);
  HRESULT OnFileItemDel(DWORD dwLocalId);
  HRESULT OnCallItemSelected(DWORD dwLocalId);
  HRESULT OnAccountStatus(DWORD kind, DWORD account, IKWData* data);
  HRESULT OnOfflineNotice(DWORD timerId);

 private:
  CKWComPtr<IKWMainWndLogic> OuterWnd();
  CKWComPtr<IKWCollectMainWndLogic> OuterCollect();
  DWORD RootHwnd();
  void Subscribe();
  void BuildSettingMenu();
  void TearDown();

  CKWComPtr<IKWLogic> profile_;
  CKWComPtr<IKWLogic> toolbar_;
  CKWComPtr<IKWLogic> subToolbar_;
  CKWComPtr<IKWListViewLogic> list_;
  CKWComPtr<IKWViewContainerLogic> viewContainer_;

  BOOL open_ = FALSE;
  BOOL created_ = FALSE;
  CKWComPtr<IPWFrame> root_;
  CKWComPtr<IPWFrame> pageContainer_;
  CKWComPtr<IPWFrame> welcomePanel_;
  CKWComPtr<IPWElement> settingBtn_;
  CKWComPtr<IPWPopupMenu> menu_;

  CKWComPtr<IKWWindowStatusNotices> notices_;
  CKWComPtr<CKWDelegate10<CKWBaseMainWndLogic>> fileEvents_;
  CKWComPtr<CKWAccountStatusDelegate<CKWBaseMainWndLogic>> accountStatus_;
  CKWComPtr<CKWTimerDelegate<CKWBaseMainWndLogic>> offlineNotice_;
  CKWComPtr<CKWDestroyDelegate<CKWBaseMainWndLogic>> rootGone_;
  CKWElementEventMap<CKWBaseMainWndLogic> events_;
};
