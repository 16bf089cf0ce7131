// The client's chat rich-edit helpers: the image viewer a picture of a rich edit opens in.
// Headless, the viewer records the pictures it was asked to show.
#pragma once

#include <vector>

#include "client/pw/IPWWidgets.h"

namespace Util {
namespace ChatRichEdit {
HRESULT ShowImageViewer(INBRichPicObj* picture);
// The files of the pictures shown since the last call.
std::vector<CKWStringW> TakeShownImages();
}  // namespace ChatRichEdit
}  // namespace Util
