#include "core/ui/Tips.h"

#include "client/basalt/KWStringTable.h"
#include "core/base/KWModuleContext.h"
#include "core/base/KWResources.h"

ICollectionTipsMgr* GetCollectionTipsMgr() { return CKWModuleContext::Service<ICollectionTipsMgr>(); }

namespace Tips {

void ShowResultTip(int x, int y, const char16_t* iconPath, const char16_t* text) {
  if (ICollectionTipsMgr* tips = GetCollectionTipsMgr()) tips->ShowResultTip(x, y, iconPath, text);
}

void ShowFirstUseTips(DWORD first, DWORD second) {
  if (ICollectionTipsMgr* tips = GetCollectionTipsMgr()) tips->ShowFirstUseTips(first, second);
}

void ShowPopupPrompt(IUnknown* parentWnd, const char16_t* iconPath, const char16_t* text) {
  if (ICollectionTipsMgr* tips = GetCollectionTipsMgr()) tips->ShowPopupPrompt(parentWnd, iconPath, text);
}

void ShowPicTooBigTip(int x, int y) {
  if (ICollectionTipsMgr* tips = GetCollectionTipsMgr()) tips->ShowPicTooBigTip(x, y);
}

void ShowMultiPicNumLimitTip(int x, int y) {
  if (ICollectionTipsMgr* tips = GetCollectionTipsMgr()) tips->ShowMultiPicNumLimitTip(x, y);
}

int ShowMultiPicTooBigMsgBox(DWORD picCount, IUnknown* parentWnd) {
  ICollectionTipsMgr* tips = GetCollectionTipsMgr();
  return tips ? tips->ShowMultiPicTooBigMsgBox(picCount, parentWnd) : 0;
}

void ShowNumLimitMsgBox() {
  if (ICollectionTipsMgr* tips = GetCollectionTipsMgr()) tips->ShowNumLimitMsgBox();
}

}  // namespace Tips

HRESULT ShowCollectSuccessTip(int x, int y) {
  const CKWStringW icon = GetResPathPrefix() + u"Misc\\Trovary\\suc_icon.png";
  Tips::ShowResultTip(x, y, icon, KWLoadString(u"Trovary_Success", GetPlatformModuleName()));
  return S_OK;
}
