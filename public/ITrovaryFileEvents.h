// File downloads and the coordination between the file logic and the collection window. The
// file logic raises the download events; the window raises the closing and delete events.
#pragma once

#include "client/com/KWUnknown.h"

// Download state of a file item (OnFileDownLoadEvent).
enum EFileDownLoadState : int {
  eFileDownLoad_Free = 0,
  eFileDownLoad_Ing = 1,
  eFileDownLoad_Waite = 2,
  eFileDownLoad_Complete = 3,
};

// Download result of a file item (OnFileDownLoadEvent).
enum EFileDownLoadResult : int {
  eResult_Suc = 0,
  eResult_Failed = 1,
  eResult_Failed_Local = 2,
};

struct ITrovaryFileEvents : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1002");

  virtual HRESULT OnAioFileDownLoadComplete(DWORD dwLocalID, DWORD dwCookieOfLocalID, DWORD dwErrorCode) = 0;
  virtual HRESULT OnAioFileDownLoadProgress(DWORD dwLocalID, DWORD dwCookieOfLocalID, DWORD dwDownloadSpeed,
                                            DWORD dwPercent) = 0;
  // state: EFileDownLoadState; result: EFileDownLoadResult.
  virtual HRESULT OnFileDownLoadEvent(DWORD dwLocalID, int state, int result, DWORD dwDownloadSpeed,
                                      DWORD dwPercent) = 0;
  virtual HRESULT OnFileThumbnailsDownload(DWORD dwLocalID, const char16_t* bsPicFileThumbnailPath) = 0;
  // A listener that must keep the window open sets *pbClosed to FALSE.
  virtual HRESULT OnMainWndClosed(BOOL bFileItemShow, BOOL* pbClosed) = 0;
  virtual HRESULT OnItemDel(DWORD dwLocalID) = 0;
  virtual HRESULT OnCheckMsgBoxMainWndClosed(DWORD dwLocalId, BOOL* pbClose) = 0;
  virtual HRESULT OnCallItemSelected(DWORD dwLocalID) = 0;
  virtual HRESULT OnBeNeedCancelFileDownLoad(BOOL* pbNeed) = 0;
  virtual HRESULT ShowResultTip(BOOL bSuccess, const char16_t* text, int x, int y) = 0;

 protected:
  ~ITrovaryFileEvents() = default;
};
