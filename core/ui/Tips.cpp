/*
 * Passes each tip request on to the tips manager found through the module context. The functions
 * in Tips keep no state and look the manager up on every call, so callers need not know whether
 * one exists. ShowCollectSuccessTip builds on them with a fixed icon and a loaded text.
 */
#include "core/ui/Tips.h"

#include "client/basalt/KWStringTable.h"
#include "core/base/KWModuleContext.h"
#include "core/base/KWResources.h"

// Nothing is cached here, so a manager that is provided later is found by the next call.
ICollectionTipsMgr* GetCollectionTipsMgr() { return CKWModuleContext::Service<ICollectionTipsMgr>(); }

namespace Tips {

void ShowResultTip(int x, int y, const char16_t* iconPath, const char16_t* text) {
  if (ICollectionTipsMgr* tips = GetCollectionTipsMgr()) tips->ShowResultTip(x, y, iconPath, text);
}

HRESULT ShowFirstUseTips(DWORD first, DWORD second) {
  ICollectionTipsMgr* tips = GetCollectionTipsMgr();
  return tips ? tips->ShowFirstUseTips(first, second) : E_FAIL;
}

HRESULT ShowPopupPrompt(IUnknown* parentWnd, const char16_t* iconPath, const char16_t* text) {
  ICollectionTipsMgr* tips = GetCollectionTipsMgr();
  return tips ? tips->ShowPopupPrompt(parentWnd, iconPath, text) : E_FAIL;
}

HRESULT ShowPicTooBigTip(int x, int y) {
  ICollectionTipsMgr* tips = GetCollectionTipsMgr();
  return tips ? tips->ShowPicTooBigTip(x, y) : E_FAIL;
}

HRESULT ShowMultiPicNumLimitTip(int x, int y) {
  ICollectionTipsMgr* tips = GetCollectionTipsMgr();
  return tips ? tips->ShowMultiPicNumLimitTip(x, y) : E_FAIL;
}

int ShowMultiPicTooBigMsgBox(DWORD picCount, IUnknown* parentWnd) {
  ICollectionTipsMgr* tips = GetCollectionTipsMgr();
  return tips ? tips->ShowMultiPicTooBigMsgBox(picCount, parentWnd) : 0;
}

int ShowNumLimitMsgBox() {
  ICollectionTipsMgr* tips = GetCollectionTipsMgr();
  return tips ? tips->ShowNumLimitMsgBox() : 0;
}

}  // namespace Tips

// Returns S_OK even when no manager was there to show the tip, so the result does not tell whether
// anything appeared.
HRESULT ShowCollectSuccessTip(int x, int y) {
  const CKWStringW icon = GetResPathPrefix() + u"Misc\\Trovary\\suc_icon.png";
  Tips::ShowResultTip(x, y, icon, KWLoadString(u"Trovary_Success", GetPlatformModuleName()));
  return S_OK;
}
