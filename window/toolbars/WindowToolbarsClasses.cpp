#include "window/toolbars/WindowToolbarsClasses.h"

#include "window/toolbars/KWBaseSubToolbarLogic.h"
#include "window/toolbars/KWCollectSubToolbarLogic.h"
#include "window/toolbars/KWGroupSubToolbarLogic.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWBaseSubToolbarLogic),
    KW_CLASS_ENTRY(CKWCollectSubToolbarLogic),
    KW_CLASS_ENTRY(CKWGroupSubToolbarLogic),
};

}  // namespace

KWClassTable WindowToolbarsClasses() { return KWMakeClassTable(kClasses); }
