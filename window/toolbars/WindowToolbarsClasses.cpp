/*
 * Gathers the toolbar classes of both windows, the base, personal and group logics as well as the
 * two controls, into one class table for the caller. A class left out of the array is missing from
 * the table that WindowToolbarsClasses returns.
 */
#include "window/toolbars/WindowToolbarsClasses.h"

#include "window/toolbars/KWBaseSubToolbarLogic.h"
#include "window/toolbars/KWBaseToolbarLogic.h"
#include "window/toolbars/KWCollectToolbarLogic.h"
#include "window/toolbars/KWCollectSubToolbarLogic.h"
#include "window/toolbars/KWGroupSubToolbarLogic.h"
#include "window/toolbars/KWGroupToolbarLogic.h"
#include "window/toolbars/KWToolbarCtrl.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWBaseSubToolbarLogic),
    KW_CLASS_ENTRY(CKWCollectSubToolbarLogic),
    KW_CLASS_ENTRY(CKWGroupSubToolbarLogic),
    KW_CLASS_ENTRY(CKWBaseToolbarLogic),
    KW_CLASS_ENTRY(CKWCollectToolbarLogic),
    KW_CLASS_ENTRY(CKWGroupToolbarLogic),
    KW_CLASS_ENTRY(CKWCollectionToolbarCtrl),
    KW_CLASS_ENTRY(CKWGroupToolbarCtrl),
};

}  // namespace

KWClassTable WindowToolbarsClasses() { return KWMakeClassTable(kClasses); }
