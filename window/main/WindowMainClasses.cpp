#include "window/main/WindowMainClasses.h"

#include "window/main/KWCollectListViewLogic.h"
#include "window/main/KWCollectMainWndLogic.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectListViewLogic),
    KW_CLASS_ENTRY(CKWCollectMainWndLogic),
};

}  // namespace

KWClassTable WindowMainClasses() { return KWMakeClassTable(kClasses); }
