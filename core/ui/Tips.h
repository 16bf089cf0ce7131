// The entry points through which core code shows the module's tips.
#pragma once

#include "core/ui/ICollectionTipsMgr.h"

namespace Tips {
void ShowResultTip(int x, int y, const char16_t* iconPath, const char16_t* text);
void ShowFirstUseTips(DWORD first, DWORD second);
void ShowPopupPrompt(IUnknown* parentWnd, const char16_t* iconPath, const char16_t* text);
void ShowPicTooBigTip(int x, int y);
void ShowMultiPicNumLimitTip(int x, int y);
// The button pressed; 0 when no tips manager is there.
int ShowMultiPicTooBigMsgBox(DWORD picCount, IUnknown* parentWnd);
void ShowNumLimitMsgBox();
}  // namespace Tips

// The tip after a successful collect: the success icon and the text of "Trovary_Success".
HRESULT ShowCollectSuccessTip(int x, int y);
