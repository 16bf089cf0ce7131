// The entry points through which core code shows the module's tips.
#pragma once

#include "core/ui/ICollectionTipsMgr.h"

namespace Tips {
void ShowResultTip(int x, int y, const char16_t* iconPath, const char16_t* text);
// The manager's result; E_FAIL (or the answer 0) when no tips manager is there.
HRESULT ShowFirstUseTips(DWORD first, DWORD second);
HRESULT ShowPopupPrompt(IUnknown* parentWnd, const char16_t* iconPath, const char16_t* text);
HRESULT ShowPicTooBigTip(int x, int y);
HRESULT ShowMultiPicNumLimitTip(int x, int y);
// The button pressed.
int ShowMultiPicTooBigMsgBox(DWORD picCount, IUnknown* parentWnd);
int ShowNumLimitMsgBox();
}  // namespace Tips

// The tip after a successful collect: the success icon and the text of "Trovary_Success".
HRESULT ShowCollectSuccessTip(int x, int y);
