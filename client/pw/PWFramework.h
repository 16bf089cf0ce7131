// The framework's entry points: the object factory by interface id, skin parts from XML, point
// conversions, windows by handle, the cursor, and what tests read of the framework.
#pragma once

#include <string>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/com/KWUnknown.h"
#include "client/pw/IPWElement.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/IPWWindow.h"

// Where skin files are found: the platform core serves it under SID_PWSkinRoot.
struct IPWSkinRoot : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50040");
  // The file of a skin path such as "Misc\Trovary.xml" (UTF-8); E_FAIL when no folder holds it
  // or the path leaves the skin folders.
  virtual HRESULT ResolveSkinFile(const char16_t* skinPath, std::string* file) = 0;
  // Adds a folder searched after the ones before it.
  virtual HRESULT AddSkinFolder(const char* folder) = 0;
  // The attributes of a named style (a <style name="..."> of any skin file of the folders, the
  // first folder's first); E_FAIL when no file has it.
  virtual HRESULT FindStyle(const char16_t* name, IKWData** attributes) = 0;
  // The attributes of a skin class (a <class name="...">), found as a style is.
  virtual HRESULT FindClass(const char16_t* name, IKWData** attributes) = 0;

 protected:
  ~IPWSkinRoot() = default;
};
inline constexpr GUID SID_PWSkinRoot = KWGuidLiteral("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50041");

// Cursor shapes (Util::PW::SetCursor).
enum PWCursor : DWORD {
  kPWCursorArrow = 0,
  kPWCursorHand = 1,
  kPWCursorWait = 2,
  kPWCursorIBeam = 3,
  kPWCursorSizeWE = 4,
  kPWCursorNo = 5,
};

struct IPWFocusOrder;

namespace Util {
namespace PW {
// Creates the object for a class id (the framework's classes are keyed by their interface ids;
// classes registered with RegisterClass next; then the platform core's object factory, where
// the module's classes are) queried for `riid`.
HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** out);
template <class I>
HRESULT CreateObject(REFCLSID clsid, I** out) {
  return CreateObject(clsid, KW_IID(I), reinterpret_cast<void**>(out));
}
HRESULT RegisterClass(REFCLSID clsid, IClassFactory* factory);
HRESULT UnregisterClass(REFCLSID clsid);
// A skin element name (<name .../> in a part) made by a class id: the skin can then hold module
// classes by name.
HRESULT RegisterSkinKind(const char* kind, REFCLSID clsid);
HRESULT UnregisterSkinKind(const char* kind);

// A skin root over one folder (more can be added).
HRESULT CreateSkinRoot(const char* folder, IPWSkinRoot** out);
// The skin root the platform core serves (the process's core when null).
HRESULT GetSkinRoot(IKWCore* core, IPWSkinRoot** out);
// A style and a class of the process's skin root (IPWSkinRoot::FindStyle, FindClass).
HRESULT FindSkinStyle(const char16_t* name, IKWData** attributes);
HRESULT FindSkinClass(const char16_t* name, IKWData** attributes);

// Builds a skin part, named "<module>xtml:<skin path>|<part>" (the module name is any prefix
// ending in "xtml:"), as a new element under `parent` (none: a top element).
HRESULT RawCreatePWElementByXtml(const char16_t* reference, IPWElement** out, IPWElement* parent,
                                 IPWSkinRoot* root);
// Builds a skin part into an existing element: the part's attributes go to it and the part's
// children are made below it.
HRESULT BuildPWElementByXtml(const char16_t* reference, IPWElement* element, IPWSkinRoot* root);
// Splits a reference; false when it has no "xtml:" or no "|".
bool SplitXtmlReference(const std::u16string& reference, std::u16string* skinPath, std::u16string* part);

// Screen point -> the element's client point, and a frame point -> its window's client point.
HRESULT ScreenPoint2ClientPoint(IPWElement* element, PWPoint* pt);
HRESULT FramePoint2WindowPoint(IPWElement* element, PWPoint* pt);

// The window of a handle (counted), E_FAIL for a handle no live window has.
HRESULT FindWindowByHandle(DWORD hwnd, IPWWindow** out);
// The handles of the windows alive now, oldest first.
std::vector<DWORD> GetWindowHandles();

void SetCursor(DWORD cursor);
DWORD GetCursor();
// The cursor by its name ("arrow", "hand", "wait", "ibeam", "sizewe", "no"; case ignored):
// E_INVALIDARG for a name no cursor has.
HRESULT LoadCursorByName(const char16_t* name, DWORD* cursor);
HRESULT SetCursorByName(const char16_t* name);
// The name of the cursor shown now.
std::u16string GetCursorName();
// A key pressed on the keyboard: a key-down event raised on the element with the focus (its
// default action and owners follow); E_FAIL when no element has the focus.
HRESULT SendKeyToFocus(DWORD key, DWORD modifiers);
// A web view with no parent that stays hidden (the background page of an editor).
HRESULT CreateBackgroundWebView(IPWFrame** out);
// A page function whose answer is a string: the call's failure, or kPWDispTypeMismatch when the
// page answered another kind (nothing is handed out then).
HRESULT CallScriptForString(IPWWebView* view, const char16_t* function, const PWVariant* args, DWORD count,
                            CKWStringW* answer);
// The mouse cursor's screen position (the driver and tests move it).
PWPoint GetCursorPos();
void SetCursorPos(PWPoint pt);

// How many layouts an element has run (tests count the update brackets by it).
DWORD GetLayoutCount(IPWElement* element);
// The open popup menu (counted), E_FAIL when none is open; choosing an item by its text sends
// the command and closes the menu.
HRESULT GetOpenMenu(IUnknown** menu);
HRESULT ChooseOpenMenuItem(const char16_t* text);
// Opens the sub-menu of the open menu's item with the first text and chooses its item with the
// second; E_FAIL when either is not there or not enabled.
HRESULT ChooseOpenSubMenuItem(const char16_t* itemText, const char16_t* subItemText);
HRESULT DismissOpenMenu();
// A frame with its own keyboard order: while it is a tab group with a focus order, Tab reaches
// the elements the order answers first, then the frame's other stops (null order: disconnected).
HRESULT SetTabGroup(IPWElement* frame, BOOL group);
HRESULT SetFocusOrder(IPWElement* frame, IPWFocusOrder* order);
// Whether Tab stops at an edit or button (it does unless told otherwise).
HRESULT SetTabStop(IPWElement* element, BOOL stop);
// The live framework elements (leak checks of tests).
long GetLiveElementCount();
}  // namespace PW
}  // namespace Util
