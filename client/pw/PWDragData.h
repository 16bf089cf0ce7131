// What a drag or a drop carries, as the framework reads it out of a data object: a list of files
// (the shell's file-drop block, kCF_HDROP) or a text. Every read stays inside the block's size:
// the data comes from another application.
#pragma once

#include <string>
#include <vector>

#include "client/shell/KWOle.h"

enum PWDragDataKind : DWORD {
  kPWDragDataNone = 0,
  kPWDragDataText = 1,
  kPWDragDataFiles = 2,
};

struct PWDragData {
  DWORD kind = kPWDragDataNone;
  std::vector<std::u16string> files;  // kPWDragDataFiles: the paths, in block order
  std::u16string text;                // kPWDragDataText
};

namespace Util {
namespace PW {
// Files first, then Unicode text. E_POINTER without an out place; E_FAIL without data or when
// the object holds neither (the out kind is then none).
HRESULT ExtractOleDDData(IKWDataObject* data, PWDragData* out);
// Puts a file list into a data object as the shell's file-drop block (wide paths).
HRESULT SetFileDropData(IKWDataObject* data, const std::vector<std::u16string>& files);
}  // namespace PW
}  // namespace Util
