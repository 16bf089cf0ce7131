// The host's listener of the personal collection's notices: every event answered and ignored, so
// that each wait overrides only the ones it ends on.
#pragma once

#include "host/HostObject.h"
#include "public/ITrovaryEvents.h"

// Gives every notice of ITrovaryEvents an empty body that reports success, so a listener for one
// wait can be derived with a single override. The arguments are not touched: QueryServerConfig
// returns S_OK without writing its three out values, so a listener asked for them has to override
// it. Derived methods should be marked override, because one whose signature differs would
// otherwise compile and leave the empty answer in place. A pure method added to the interface
// needs a body here too, or the listeners derived from this class become abstract and can no
// longer be made.
class CHostTrovaryEvents : public CHostObject<ITrovaryEvents> {
 public:
  HRESULT UpdateCollectionImages(DWORD, IKWArray*) override { return S_OK; }
  HRESULT UploadFinish(DWORD) override { return S_OK; }
  HRESULT CollectLocation(IKWData*) override { return S_OK; }
  HRESULT NoDraftsTaskWhenCloseWnd() override { return S_OK; }
  HRESULT OpenTrovaryWnd() override { return S_OK; }
  HRESULT CloseTrovaryWnd() override { return S_OK; }
  HRESULT DestroyTrovaryWnd() override { return S_OK; }
  HRESULT CollectLink(IKWData*) override { return S_OK; }
  HRESULT CollectPath(IKWData*) override { return S_OK; }
  HRESULT CollectText(IKWData*) override { return S_OK; }
  HRESULT CollectFrameImages(IKWData*) override { return S_OK; }
  HRESULT ReservedEvent(DWORD) override { return S_OK; }
  HRESULT QueryServerConfig(DWORD*, DWORD*, BSTR*) override { return S_OK; }
  HRESULT IncClickedCount(DWORD) override { return S_OK; }
  HRESULT IncShowedCount(DWORD) override { return S_OK; }
  HRESULT OnUITaskQueEvent(int, IKWData*) override { return S_OK; }
  HRESULT OnUpdateListEvent(int, IKWData*) override { return S_OK; }
  HRESULT OnLoadDataEvent(int, IKWData*) override { return S_OK; }
  HRESULT OnDelCollectionResultEvent(int, IKWData*) override { return S_OK; }
  HRESULT OnSyncServerDataEvent(IKWData*) override { return S_OK; }
  HRESULT OnRefleshFolder(DWORD) override { return S_OK; }
  HRESULT OnRefleshFoldersInfo(int, IKWArray*) override { return S_OK; }
  HRESULT OnAddFolder(int, IKWData*) override { return S_OK; }
  HRESULT OnModifyFolder(int, IKWData*) override { return S_OK; }
  HRESULT OnDelFolder(int, IKWData*) override { return S_OK; }
  HRESULT OnMoveToFolder(int, IKWData*) override { return S_OK; }
  HRESULT OnMovements(IKWArray*) override { return S_OK; }
  HRESULT SelectCollectionCategory(DWORD) override { return S_OK; }
};
