#include "window/list/WindowListClasses.h"

#include "window/list/KWCollectionListView.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionListView),
};

}  // namespace

KWClassTable WindowListClasses() { return KWMakeClassTable(kClasses); }
