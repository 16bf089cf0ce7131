// The client's save-as dialog for pictures, headless: it records each call (tests read them).
#pragma once

#include <vector>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

namespace Util {
namespace SysDialog {
// Offers to save the picture file under a name the user picks; the recorder answers S_OK.
HRESULT SaveImageFileEx(DWORD ownerHwnd, const char16_t* picturePath, const char16_t* suggestedName);

struct SaveImageCall {
  DWORD ownerHwnd = 0;
  CKWStringW path;
};
std::vector<SaveImageCall> TakeSaveImageCalls();
}  // namespace SysDialog
}  // namespace Util
