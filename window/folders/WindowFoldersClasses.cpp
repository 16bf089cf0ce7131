/*
 * Puts the folder tree control and the folder pane's logic into one class table for the caller to
 * use.
 */
#include "window/folders/WindowFoldersClasses.h"

#include "window/folders/KWCollectionFolderLogic.h"
#include "window/folders/KWQCollectFolderCtrl.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWQCollectFolderCtrl),
    KW_CLASS_ENTRY(CKWCollectionFolderLogic),
};

}  // namespace

KWClassTable WindowFoldersClasses() { return KWMakeClassTable(kClasses); }
