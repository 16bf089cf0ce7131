// The content pane logic of a collection window: it shows the clicked item's detail view in the
// pane, keeps it current on the window's events and asks for content an item lacks. The base
// container's class id is this interface's id; the personal and group wrappers have their own.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWLogic.h"
#include "client/pw/IPWElement.h"
#include "public/IKWViewFactory.h"

struct IKWViewContainerLogic : IKWLogic {
  KW_DECLARE_IID("3D356743-3EF6-49DD-A17E-6AAAADBE5BAF");
  // The pane the views are made in; the base container ignores the init data.
  virtual HRESULT SetContentFrame(IPWElement* frame, IKWData* initData) = 0;
  // Counted; null while none is set.
  virtual HRESULT GetContentFrame(IPWElement** frame) = 0;
  // S_OK when a factory is held afterwards, E_FAIL for null.
  virtual HRESULT SetViewFactory(IKWViewFactory* factory) = 0;
  virtual HRESULT GetViewFactory(IKWViewFactory** factory) = 0;
  virtual HRESULT SetCurItemId(DWORD id) = 0;
  virtual HRESULT GetCurItemId(DWORD* id) = 0;
  virtual HRESULT SetCurItemUuid(const char16_t* uuid) = 0;
  virtual HRESULT GetCurItemUuid(CKWStringW* uuid) = 0;
  // Asks the collection for the item's content; the base container answers E_NOTIMPL.
  virtual HRESULT FetchDetail(DWORD localId) = 0;

 protected:
  ~IKWViewContainerLogic() = default;
};

struct IKWCollectViewContainerLogic : IKWViewContainerLogic {
  KW_DECLARE_IID("0B5488FA-354F-4A56-BF2A-1509E9425DDE");

 protected:
  ~IKWCollectViewContainerLogic() = default;
};

struct IKWGroupViewContainerLogic : IKWViewContainerLogic {
  KW_DECLARE_IID("3614D3CE-2853-41FB-99D9-B7DEE1BC26D9");
  virtual HRESULT SetGroupId(DWORD groupId) = 0;
  virtual HRESULT GetGroupId(DWORD* groupId) = 0;

 protected:
  ~IKWGroupViewContainerLogic() = default;
};
