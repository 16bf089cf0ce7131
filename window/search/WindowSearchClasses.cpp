/*
 * Gathers CKWComboSearchCtrl and CKWBaseSearchLogic into one constant table, which
 * WindowSearchClasses returns as the module's class table.
 */
#include "window/search/WindowSearchClasses.h"

#include "window/search/KWBaseSearchLogic.h"
#include "window/search/KWComboSearchCtrl.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWComboSearchCtrl),
    KW_CLASS_ENTRY(CKWBaseSearchLogic),
};

}  // namespace

KWClassTable WindowSearchClasses() { return KWMakeClassTable(kClasses); }
