/*
 * Lists the window classes of the tips, guides, prompts and results for the module's class table.
 * The capacity prompt is not among them because it is reached through its own GetInstance rather
 * than created by class id.
 */
#include "hostui/tips/HostuiTipsClasses.h"

#include "hostui/tips/KWCollectionBubbleTipsWnd.h"
#include "hostui/tips/KWCollectionGuideTipsWnd.h"
#include "hostui/tips/KWCollectionGuideTipsWndEx.h"
#include "hostui/tips/KWCollectionPopupPromptWnd.h"
#include "hostui/tips/KWCollectionResultWin.h"
#include "hostui/tips/KWCollectionTipsWndForVelaTab.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionResultWin),
    KW_CLASS_ENTRY(CKWCollectionPopupPromptWnd),
    KW_CLASS_ENTRY(CKWCollectionGuideTipsWnd),
    KW_CLASS_ENTRY(CKWCollectionGuideTipsWndEx),
    KW_CLASS_ENTRY(CKWCollectionBubbleTipsWnd),
    KW_CLASS_ENTRY(CKWCollectionTipsWndForVelaTab),
};

}  // namespace

KWClassTable HostuiTipsClasses() { return KWMakeClassTable(kClasses); }
