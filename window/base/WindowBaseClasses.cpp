/*
 * Gathers the class entries of the base logics into one table; a class without an entry in
 * kClasses is absent from it.
 */
#include "window/base/WindowBaseClasses.h"

#include "window/base/KWBaseMainWndLogic.h"
#include "window/base/KWCollectionUiLogic.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionUiLogic),
    KW_CLASS_ENTRY(CKWCollectItemQueryUiLogic),
    KW_CLASS_ENTRY(CKWBaseMainWndLogic),
};

}  // namespace

KWClassTable WindowBaseClasses() { return KWMakeClassTable(kClasses); }
