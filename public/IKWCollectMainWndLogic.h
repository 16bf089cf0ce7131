// The collection window's logic: the collection manager's way to the window and its list. The
// manager makes it once through the platform core under this interface id (class id and
// interface id alike) and keeps it for its whole life; the window itself exists only while shown,
// and the operations that need it do nothing (or fail where said) before that.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"
#include "public/ITrovaryMgr.h"

struct IKWCollectMainWndLogic : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1050");

  virtual HRESULT GetSearchKeyword(CKWStringW* pstrKeyword) = 0;
  // The list's server folder id.
  virtual HRESULT GetSelectedFolder(DWORD* pdwFolderId) = 0;
  virtual HRESULT GetSelectedCategory(DWORD* pdwCategory) = 0;
  // The centre of the window rectangle; E_FAIL while the window does not exist.
  virtual HRESULT GetWndCenter(KWPoint* pPoint) = 0;
  // Creates the window, or restores the existing one; *pbCreated 1 when it was made now.
  virtual HRESULT ShowWnd(void* hParent, BOOL* pbCreated) = 0;
  virtual HRESULT AddItem(DWORD dwLocalId, IKWData* pItem, DWORD dwParam) = 0;
  virtual HRESULT AddItems(IKWArray* pItems) = 0;
  // Raises OnItemDel (dwLocalID).
  virtual HRESULT NotifyItemDel(DWORD dwLocalId) = 0;
  virtual HRESULT ReplaceItem(DWORD dwOldLocalId, DWORD dwLocalId, IKWData* pItem) = 0;
  // Fires UI event 13 for kind 1, 14 for 2, 15 for 3, 14 then 15 for 4, 12 for 5 on the window.
  virtual HRESULT OnItemUpdated(DWORD dwKind, DWORD dwLocalId, IKWData* pItem) = 0;
  virtual HRESULT RefreshRow(DWORD dwLocalId) = 0;
  // S_OK when the user confirms, or asked not to be asked again.
  virtual HRESULT ConfirmDelete() = 0;
  // S_OK only on Yes.
  virtual HRESULT ConfirmDeleteOnIndependentWnd() = 0;
  // 1 while the window exists and is not minimized.
  virtual HRESULT IsShown(BOOL* pbShown) = 0;
  virtual HRESULT ShowWelcome(BOOL bShow) = 0;
  virtual HRESULT ShowCapacityExceedTip() = 0;
  virtual HRESULT ShowUpdateNotice(BOOL bShow) = 0;
  virtual HRESULT ShowMusicPlayStatus(IKWData* pData) = 0;
  virtual HRESULT ShowFileDownloadStatus(DWORD dwLocalId, CKWStringW strFileName) = 0;
  virtual HRESULT OpenEditWnd(IKWData* pParam) = 0;
  virtual HRESULT ShowForNewItem(BOOL bFromTab) = 0;
  // 1 while the window exists, minimised or not.
  virtual HRESULT IsOpen(BOOL* pbOpen) = 0;
  // A row's update after its item changed here: mode 1 status, 5 draft.
  virtual HRESULT UpdateRow(DWORD dwLocalId, IKWData* pItem, DWORD dwMode) = 0;
  virtual HRESULT RefreshCapacity() = 0;

 protected:
  ~IKWCollectMainWndLogic() = default;
};
