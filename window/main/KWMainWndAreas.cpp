#include "window/main/KWMainWndAreas.h"

#include "core/base/KWCoreServices.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWEventCenter.h"
#include "window/list/IKWCollectionListView.h"

CKWComPtr<IPWFrame> MainWndChildFrame(IPWFrame* root, const char16_t* name) {
  CKWComPtr<IPWFrame> frame;
  FindChildFrame(CKWComPtr<IPWFrame>(root).As<IPWElement>(), name, &frame);
  return frame;
}

DWORD MainWndHwnd(IPWFrame* root) {
  DWORD hwnd = 0;
  if (root) root->GetHWND(&hwnd);
  return hwnd;
}

void SubscribeToMainWnd(IPWFrame* root, IUnknown* logic) {
  CKWComPtr<IKWEventHandler> handler;
  if (logic && SUCCEEDED(logic->QueryInterface(KW_IID(IKWEventHandler), reinterpret_cast<void**>(&handler))) && handler)
    CKWEventCenter::GetInstance()->Subscribe(MainWndHwnd(root), handler);
}

CKWComPtr<IKWViewContainerLogic> BuildMainWndContentPane(IPWFrame* root, REFCLSID factoryClass,
                                                         REFCLSID logicClass, IKWData* data,
                                                         IKWViewFactory** factoryOut) {
  CKWComPtr<IPWFrame> area = MainWndChildFrame(root, u"ViewArea");
  if (!area) return nullptr;
  CKWComPtr<IKWViewFactory> factory;
  if (!CoreCreateObject(factoryClass, &factory) || !factory) return nullptr;
  if (factoryOut && !*factoryOut) factory.CopyTo(factoryOut);
  CKWComPtr<IKWViewContainerLogic> logic;
  if (!CoreCreateObject(logicClass, &logic) || !logic) return nullptr;
  logic->SetContentFrame(area.As<IPWElement>(), data);
  logic->SetViewFactory(factory);
  return logic;
}

CKWComPtr<IKWListViewLogic> BuildMainWndList(IPWFrame* root, REFCLSID factoryClass, REFCLSID logicClass,
                                             IKWData* data, IKWItemFactory** factoryOut) {
  CKWComPtr<IPWElement> element;
  FindChildElement(CKWComPtr<IPWFrame>(root).As<IPWElement>(), u"CollectionListView", &element);
  CKWComPtr<IKWCollectionListView> list = element.As<IKWCollectionListView>();
  if (!list) return nullptr;
  CKWComPtr<IKWItemFactory> factory;
  if (!CoreCreateObject(factoryClass, &factory) || !factory) return nullptr;
  if (factoryOut && !*factoryOut) factory.CopyTo(factoryOut);
  list->SetItemFactory(factory);
  CKWComPtr<IKWListViewLogic> logic;
  if (!CoreCreateObject(logicClass, &logic) || !logic) return nullptr;
  logic->Attach(element.As<IPWFrame>(), data);
  return logic;
}
