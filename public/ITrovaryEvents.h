// The collection's event interface. The module raises the On... events (and UploadFinish,
// UpdateCollectionImages, NoDraftsTaskWhenCloseWnd) to every listener registered with the platform
// core under this interface id; other client modules call the Collect... operations, window
// commands and pushed-configuration queries on the module through the same interface.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWBstr.h"
#include "client/com/KWUnknown.h"

namespace TROVARY {
// Folder ids carried by OnRefleshFolder and item filters.
inline constexpr DWORD FOLDERID_ALL = 0xFFFFFFFFu;  // every item
inline constexpr DWORD FOLDERID_UNFOLDED = 0;       // items in no known folder
}  // namespace TROVARY

// Outcome of a store load (OnLoadDataEvent).
enum ELoadDataResult : int {
  eLoadData_Success = 1,
};

// Outcome of a list pull (OnUpdateListEvent).
enum EUpdateListResult : int {
  eUpdateList_Success = 1,
  eUpdateList_Failed = 2,
};

// State of the UI task queue (OnUITaskQueEvent).
enum EUITaskQueEvent : int {
  eUITaskQue_StartTask = 1,
  eUITaskQue_HasNoTask = 2,
  eUITaskQue_FinishTask = 3,
};

struct ITrovaryEvents : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1001");

  // Pictures of an edited item have new local files: array of {strSrcPath, strDstPath}.
  virtual HRESULT UpdateCollectionImages(DWORD dwItemID, IKWArray* pImageListOut) = 0;
  virtual HRESULT UploadFinish(DWORD dwLocalID) = 0;
  virtual HRESULT CollectLocation(IKWData* pData) = 0;
  virtual HRESULT NoDraftsTaskWhenCloseWnd() = 0;
  virtual HRESULT OpenTrovaryWnd() = 0;
  virtual HRESULT CloseTrovaryWnd() = 0;
  virtual HRESULT DestroyTrovaryWnd() = 0;
  virtual HRESULT CollectLink(IKWData* pData) = 0;
  virtual HRESULT CollectPath(IKWData* pData) = 0;
  virtual HRESULT CollectText(IKWData* pData) = 0;
  virtual HRESULT CollectFrameImages(IKWData* pData) = 0;
  virtual HRESULT ReservedEvent(DWORD dwParam) = 0;
  // The red point of the pushed configuration: whether it shows, its id and its text, a new
  // string that the caller frees (SysFreeString).
  virtual HRESULT QueryServerConfig(DWORD* pdwShow, DWORD* pdwId, BSTR* pbstrText) = 0;
  virtual HRESULT IncClickedCount(DWORD dwTipId) = 0;
  virtual HRESULT IncShowedCount(DWORD dwTipId) = 0;
  // eType: EUITaskQueEvent.
  virtual HRESULT OnUITaskQueEvent(int eType, IKWData* pParam) = 0;
  // eUpdate: EUpdateListResult.
  virtual HRESULT OnUpdateListEvent(int eUpdate, IKWData* pData) = 0;
  // eLoad: ELoadDataResult.
  virtual HRESULT OnLoadDataEvent(int eLoad, IKWData* pData) = 0;
  // bAllDone 1 when nothing failed; pOprResult {nRspCode, arrResult of {dwID, dwResult}}.
  virtual HRESULT OnDelCollectionResultEvent(int bAllDone, IKWData* pOprResult) = 0;
  virtual HRESULT OnSyncServerDataEvent(IKWData* pParam) = 0;
  // A folder id, TROVARY::FOLDERID_ALL or TROVARY::FOLDERID_UNFOLDED.
  virtual HRESULT OnRefleshFolder(DWORD dwFolderID) = 0;
  // nRspCode: the server's return code, -1 when the request was not sent.
  virtual HRESULT OnRefleshFoldersInfo(int nRspCode, IKWArray* parrAllFolders) = 0;
  virtual HRESULT OnAddFolder(int nRspCode, IKWData* pData) = 0;
  virtual HRESULT OnModifyFolder(int nRspCode, IKWData* pCstm) = 0;
  virtual HRESULT OnDelFolder(int bAllDone, IKWData* pOprResult) = 0;
  virtual HRESULT OnMoveToFolder(int bAllDone, IKWData* pOprResult) = 0;
  // Array of {dwId, dwFolderID}; null when the request failed.
  virtual HRESULT OnMovements(IKWArray* parrMovement) = 0;
  // Another client module asks the collection window to show a category (a category bit; one
  // the window has no entry for changes nothing).
  virtual HRESULT SelectCollectionCategory(DWORD dwCategory) = 0;

 protected:
  ~ITrovaryEvents() = default;
};
