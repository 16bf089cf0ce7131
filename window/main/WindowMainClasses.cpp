#include "window/main/WindowMainClasses.h"

#include "window/main/KWCollectListViewLogic.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectListViewLogic),
};

}  // namespace

KWClassTable WindowMainClasses() { return KWMakeClassTable(kClasses); }
