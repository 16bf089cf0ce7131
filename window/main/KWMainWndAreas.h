// The steps both collection windows take to build their areas from the skin part: finding a
// child, subscribing an area logic to the window's event centre, and the content pane and list
// areas, whose classes differ between the personal and the group window.
#pragma once

#include "client/basalt/KWData.h"
#include "client/pw/IPWElement.h"
#include "public/IKWItemFactory.h"
#include "public/IKWListViewLogic.h"
#include "public/IKWViewContainerLogic.h"
#include "public/IKWViewFactory.h"
#include "window/base/IKWMainWndLogic.h"

// Registers the skin kinds of the controls the windows' skin parts name: the item list and the
// search boxes of the toolbar and sub-toolbar.
void RegisterMainWndSkinKinds();

// The window element of a skin part of the module's skin file ("Trovary.xml|<part>"), or null.
CKWComPtr<IPWFrame> BuildMainWndFrame(const char16_t* part);
// Sets the window's title: the text of `textKey` with its field `field` set to `value`.
void SetMainWndTitle(IPWFrame* root, const char16_t* textKey, const char16_t* field, const CKWStringW& value);

// The named child of the window as a frame, or null.
CKWComPtr<IPWFrame> MainWndChildFrame(IPWFrame* root, const char16_t* name);
// The window's handle, 0 without a window.
DWORD MainWndHwnd(IPWFrame* root);
// Subscribes the logic under the window's handle when it is an event handler.
void SubscribeToMainWnd(IPWFrame* root, IUnknown* logic);

// The profile area on "ProfileArea": the header control made under it and the profile logic of
// the class id given told the control (with the data). Null when a piece is missing.
CKWComPtr<IKWLogic> BuildMainWndProfile(IPWFrame* root, REFCLSID logicClass, IKWData* data);

// The toolbar control of the class id given created in "ToolbarArea" (the search box and
// buttons of its part), then the sub-toolbar on "SubToolbarArea" (its category combo; the group
// window's lies in its toolbar): each logic of the class id given set up on its control or area
// (with the data), handed to the window and subscribed. A missing element, control or logic
// skips its bar.
void BuildMainWndToolbars(IKWMainWndLogic* wnd, IPWFrame* root, REFCLSID toolbarCtrlClass, REFCLSID toolbarClass,
                          REFCLSID subToolbarClass, IKWData* data);

// The content pane on "ViewArea": the view factory and the container logic of the class ids
// given, the container told its area (with the data) and the factory. Null when a piece is
// missing; the factory made is handed out (counted) even then.
CKWComPtr<IKWViewContainerLogic> BuildMainWndContentPane(IPWFrame* root, REFCLSID factoryClass,
                                                         REFCLSID logicClass, IKWData* data,
                                                         IKWViewFactory** factoryOut);
// The list on the skin's list control "CollectionListView": the item factory of the class id
// given set on the control, then the list logic attached (with the data). Null when a piece is
// missing; the factory made is handed out (counted) even then.
CKWComPtr<IKWListViewLogic> BuildMainWndList(IPWFrame* root, REFCLSID factoryClass, REFCLSID logicClass,
                                             IKWData* data, IKWItemFactory** factoryOut);
