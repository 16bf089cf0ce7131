/*
 * Builds a collection window's parts from its skin and connects them to the window. Each builder
 * finds a named child, makes the control or factory and the logic for it, and hands the logic back
 * or, for the toolbars, sets it on the window itself. Class ids come from the caller, which lets
 * windows of different kinds share the same steps. A missing piece yields null rather than an
 * error, so a window can come up without that area. Events reach the logics through the event
 * centre, keyed by the window's handle.
 */
#include "window/main/KWMainWndAreas.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWStringTable.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWEventCenter.h"
#include "public/IKWProfileLogic.h"
#include "window/list/IKWCollectionListView.h"
#include "window/main/KWCollectMainWndLogic.h"
#include "window/profile/IKWCollectionProfileCtrl.h"
#include "window/search/IKWComboSearchCtrl.h"
#include "window/toolbars/IKWSubToolbarLogic.h"
#include "window/toolbars/IKWToolbarCtrl.h"
#include "window/toolbars/IKWToolbarLogic.h"

namespace {
constexpr char kComboSearchSkinKind[] = "combosearch";
}  // namespace

void RegisterMainWndSkinKinds() {
  Util::PW::RegisterSkinKind(kCollectionListSkinKind, KW_IID(IKWCollectionListView));
  Util::PW::RegisterSkinKind(kComboSearchSkinKind, KW_IID(IKWComboSearchCtrl));
}

CKWComPtr<IPWFrame> BuildMainWndFrame(const char16_t* part) {
  // The reference is the skin file's path, a bar and the part's name: for u"GroupCollectWnd" it
  // ends in "Misc\Trovary.xml|GroupCollectWnd".
  CKWStringW reference = GetXtmlPathPrefix();
  reference += u"Misc\\Trovary.xml|";
  reference += part;
  CKWComPtr<IPWElement> made;
  if (FAILED(CreateElementByXtmlRoot2(reference.c_str(), &made, nullptr, nullptr)) || !made) return nullptr;
  return made.As<IPWFrame>();
}

void SetMainWndTitle(IPWFrame* root, const char16_t* textKey, const char16_t* field, const CKWStringW& value) {
  CKWComPtr<IPWWindow> window = CKWComPtr<IPWFrame>(root).As<IPWWindow>();
  if (!window) return;
  CFmtString title;
  // The field has to be set before DoFormat, which puts its value into the loaded text.
  title.PropertyString(field, value.c_str());
  window->SetTitle(title.DoFormat(KWLoadString(textKey, GetPlatformModuleName()).c_str()).c_str());
}

CKWComPtr<IPWFrame> MainWndChildFrame(IPWFrame* root, const char16_t* name) {
  CKWComPtr<IPWFrame> frame;
  // The result code is not needed: a child that was not found shows as a null frame, which callers
  // test.
  FindChildFrame(CKWComPtr<IPWFrame>(root).As<IPWElement>(), name, &frame);
  return frame;
}

// This handle is the key for both subscribing and firing, so the two sides must use the same root
// to meet.
DWORD MainWndHwnd(IPWFrame* root) {
  DWORD hwnd = 0;
  if (root) root->GetHWND(&hwnd);
  return hwnd;
}

void SubscribeToMainWnd(IPWFrame* root, IUnknown* logic) {
  CKWComPtr<IKWEventHandler> handler;
  // A logic that does not offer IKWEventHandler is simply not subscribed, so callers may pass any
  // logic, or null.
  if (logic && SUCCEEDED(logic->QueryInterface(KW_IID(IKWEventHandler), reinterpret_cast<void**>(&handler))) && handler)
    CKWEventCenter::GetInstance()->Subscribe(MainWndHwnd(root), handler);
}

CKWComPtr<IKWLogic> BuildMainWndProfile(IPWFrame* root, REFCLSID logicClass, IKWData* data) {
  CKWComPtr<IPWFrame> area = MainWndChildFrame(root, u"ProfileArea");
  if (!area) return nullptr;
  CKWComPtr<IKWCollectionProfileCtrl> ctrl;
  // The control must exist in its area before the logic is made, because SetCtrl hands it over as
  // the logic's frame.
  if (FAILED(Util::PW::CreateObject(KW_IID(IKWCollectionProfileCtrl), &ctrl)) || !ctrl || FAILED(ctrl->Create(area)))
    return nullptr;
  CKWComPtr<IKWProfileLogic> logic;
  if (!CoreCreateObject(logicClass, &logic) || !logic) return nullptr;
  logic->SetCtrl(ctrl.As<IPWFrame>(), data);
  return logic.As<IKWLogic>();
}

namespace {

// The toolbar control of the class id given, created in the window's "ToolbarArea".
CKWComPtr<IPWFrame> BuildToolbarCtrl(IPWFrame* root, REFCLSID ctrlClass) {
  CKWComPtr<IPWFrame> area = MainWndChildFrame(root, u"ToolbarArea");
  if (!area) return nullptr;
  CKWComPtr<IKWToolbarCtrl> ctrl;
  if (FAILED(Util::PW::CreateObject(ctrlClass, &ctrl)) || !ctrl || FAILED(ctrl->Create(area, nullptr))) return nullptr;
  ctrl->SetAutoLayout(TRUE);
  return ctrl.As<IPWFrame>();
}

// A bar logic of the interface `Bar` set up on the frame given.
template <class Bar>
CKWComPtr<IKWLogic> BuildBar(IPWFrame* frame, REFCLSID logicClass, IKWData* data) {
  // A null frame stands for a missing area or a control that could not be made, so callers can
  // pass a builder's result straight in.
  if (!frame) return nullptr;
  CKWComPtr<Bar> logic;
  if (!CoreCreateObject(logicClass, &logic) || !logic) return nullptr;
  logic->Init(frame, data);
  // The "template" keyword is required because the type of logic depends on Bar; without it the
  // "<" would be read as a comparison.
  return logic.template As<IKWLogic>();
}

}  // namespace

void BuildMainWndToolbars(IKWMainWndLogic* wnd, IPWFrame* root, REFCLSID toolbarCtrlClass, REFCLSID toolbarClass,
                          REFCLSID subToolbarClass, IKWData* data) {
  if (CKWComPtr<IKWLogic> toolbar = BuildBar<IKWToolbarLogic>(BuildToolbarCtrl(root, toolbarCtrlClass), toolbarClass, data)) {
    wnd->SetToolbarLogic(toolbar);
    SubscribeToMainWnd(root, toolbar);
  }
  // The sub-toolbar is built whether or not the toolbar was. It has no control class of its own:
  // its logic works directly on the area.
  CKWComPtr<IPWFrame> subArea = MainWndChildFrame(root, u"SubToolbarArea");
  if (CKWComPtr<IKWLogic> sub = BuildBar<IKWSubToolbarLogic>(subArea, subToolbarClass, data)) {
    wnd->SetSubToolbarLogic(sub);
    SubscribeToMainWnd(root, sub);
  }
}

CKWComPtr<IKWViewContainerLogic> BuildMainWndContentPane(IPWFrame* root, REFCLSID factoryClass,
                                                         REFCLSID logicClass, IKWData* data,
                                                         IKWViewFactory** factoryOut) {
  CKWComPtr<IPWFrame> area = MainWndChildFrame(root, u"ViewArea");
  if (!area) return nullptr;
  CKWComPtr<IKWViewFactory> factory;
  if (!CoreCreateObject(factoryClass, &factory) || !factory) return nullptr;
  // Handed out before the logic is made, so that the caller has the factory even if the next step
  // fails. A pointer that is already set is left alone, because overwriting it would lose the
  // reference it holds.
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
  // The child must also offer the list interface; an element of the right name but another kind
  // counts as missing.
  CKWComPtr<IKWCollectionListView> list = element.As<IKWCollectionListView>();
  if (!list) return nullptr;
  CKWComPtr<IKWItemFactory> factory;
  if (!CoreCreateObject(factoryClass, &factory) || !factory) return nullptr;
  if (factoryOut && !*factoryOut) factory.CopyTo(factoryOut);
  // The factory has to be on the control before Attach, since attaching can start the first load,
  // as the group list's logic does, and the rows need a factory to be made.
  list->SetItemFactory(factory);
  CKWComPtr<IKWListViewLogic> logic;
  if (!CoreCreateObject(logicClass, &logic) || !logic) return nullptr;
  logic->Attach(element.As<IPWFrame>(), data);
  return logic;
}
