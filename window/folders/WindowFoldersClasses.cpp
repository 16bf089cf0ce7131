#include "window/folders/WindowFoldersClasses.h"

#include "window/folders/KWQCollectFolderCtrl.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWQCollectFolderCtrl),
};

}  // namespace

KWClassTable WindowFoldersClasses() { return KWMakeClassTable(kClasses); }
