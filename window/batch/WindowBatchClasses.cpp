/*
 * Gathers the two batch logics and the progress window into one constant class table, which its
 * single function wraps and returns to the caller.
 */
#include "window/batch/WindowBatchClasses.h"

#include "window/batch/KWBatchDeleteLogic.h"
#include "window/batch/KWBatchMoveLogic.h"
#include "window/batch/KWCollectionProgressWnd.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWBatchDeleteLogic),
    KW_CLASS_ENTRY(CKWBatchMoveLogic),
    KW_CLASS_ENTRY(CKWCollectionProgressWnd),
};

}  // namespace

KWClassTable WindowBatchClasses() { return KWMakeClassTable(kClasses); }
