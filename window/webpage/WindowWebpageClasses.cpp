/*
 * Lists the web page view and its logic in one class table, which WindowWebpageClasses returns to
 * the caller.
 */
#include "window/webpage/WindowWebpageClasses.h"

#include "window/webpage/KWCollectionWebView.h"
#include "window/webpage/KWCollectionWebkitLogic.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionWebkitLogic),
    KW_CLASS_ENTRY(CKWCollectionWebView),
};

}  // namespace

KWClassTable WindowWebpageClasses() { return KWMakeClassTable(kClasses); }
