/*
 * Gathers the class entries of four list and window logics into one constant table and returns it;
 * a class left out of kClasses is missing from the result.
 */
#include "window/main/WindowMainClasses.h"

#include "window/main/KWCollectListViewLogic.h"
#include "window/main/KWCollectMainWndLogic.h"
#include "window/main/KWGroupListViewLogic.h"
#include "window/main/KWGroupMainWndLogic.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectListViewLogic),
    KW_CLASS_ENTRY(CKWCollectMainWndLogic),
    KW_CLASS_ENTRY(CKWGroupMainWndLogic),
    KW_CLASS_ENTRY(CKWGroupListViewLogic),
};

}  // namespace

KWClassTable WindowMainClasses() { return KWMakeClassTable(kClasses); }
