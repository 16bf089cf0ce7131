// The small shared functions of the UI classes: creating framework objects by interface id,
// skin references, building skin parts and finding the named children of a built part.
#pragma once

#include "client/basalt/KWCore.h"
#include "client/basalt/KWString.h"
#include "client/pw/IPWElement.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"

// Creates the framework object (or the module object registered) for T's interface id, asked
// for with that id as class and as interface. TRUE when the result is not negative; on FALSE
// the out pointer stays null.
template <class T>
BOOL CreateInnerObject(T** out) {
  if (!out) return FALSE;
  *out = nullptr;
  HRESULT hr = Util::PW::CreateObject(KW_IID(T), KW_IID(T), reinterpret_cast<void**>(out));
  if (FAILED(hr)) {
    if (*out) (*out)->Release();
    *out = nullptr;
    return FALSE;
  }
  return *out ? TRUE : FALSE;
}
template <class T>
BOOL CreateInnerObject(CKWComPtr<T>* out) {
  T* p = nullptr;
  BOOL ok = CreateInnerObject(&p);
  out->Attach(p);
  return ok;
}

BOOL CreateInnerFrame(IPWFrame** out);
BOOL CreateInnerWindow(IPWWindow** out);
BOOL CreateImageElement(IPWImage** out);
BOOL CreateStaticElement(IPWStatic** out);
// A text object with font face, size, colour and text; a state object (numbered states,
// transitions, a current state).
BOOL CreateFrameworkObject69AD(IPWTextObject** out);
BOOL CreateFrameworkObject46FF(IPWStateObject** out);
BOOL CreatePanelObject(IPWPanel** out);
BOOL CreateElementObject(IPWElement** out);
BOOL CreateTextureObject(IPWTexture** out);
BOOL CreateMenuObject(IPWPopupMenu** out);
BOOL CreatePopupMenu(IPWPopupMenu** out);
BOOL CreateRichEditObject(IPWRichEdit** out);
BOOL CreateMsgBoxEx(IPWMsgBox** out);

// "platform" followed by "xtml:": put before every skin reference ("Misc\Trovary.xml|Part").
CKWStringW GetXtmlPathPrefix();

// Builds a skin part as a new element under the parent, with the skin root of the platform
// core given (or the process's); the framework's result.
HRESULT CreateElementByXtml(const char16_t* reference, IPWElement** out, IPWElement* parent,
                            IKWCore* core, DWORD flags);
// Builds a skin part into an existing element.
HRESULT CreateElementByXtmlRoot(const char16_t* reference, IPWElement* element, IPWElement* parent,
                                IKWCore* core, DWORD flags);
// The same as CreateElementByXtml, into the out pointer.
HRESULT CreateElementByXtmlRoot2(const char16_t* reference, IPWElement** out, IPWElement* parent,
                                 IKWCore* core);
// A skin part as a panel, frame or static text under the parent.
HRESULT CreatePanelByXtml(const char16_t* reference, IPWPanel** out, IPWElement* parent, IKWCore* core);
HRESULT CreateFrameByXtml(const char16_t* reference, IPWFrame** out, IPWElement* parent, IKWCore* core);
HRESULT CreateStaticByXtml(const char16_t* reference, IPWStatic** out, IPWElement* parent, IKWCore* core);

// The named child of a built skin part with the interface of its kind, one reference added.
// FALSE when an argument is missing, there is no such child or it is of another kind; the out
// pointer is then left as it was.
BOOL FindChildImage(IPWElement* parent, const char16_t* name, IPWImage** out);
BOOL FindChildStatic(IPWElement* parent, const char16_t* name, IPWStatic** out);
BOOL FindChildButton(IPWElement* parent, const char16_t* name, IPWButton** out);
BOOL FindChildProgress(IPWElement* parent, const char16_t* name, IPWProgress** out);
BOOL FindChildFrame(IPWElement* parent, const char16_t* name, IPWFrame** out);
BOOL FindChildElement(IPWElement* parent, const char16_t* name, IPWElement** out);
BOOL FindChildPanel(IPWElement* parent, const char16_t* name, IPWPanel** out);

// The frame that holds an element (its parent), as frame or element, without a reference added;
// null for a top element.
IPWFrame* GetOwnerFrame(IPWElement* element);
IPWElement* GetOwnerFrameElement(IPWElement* element);
