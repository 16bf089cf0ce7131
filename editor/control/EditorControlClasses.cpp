#include "editor/control/EditorControlClasses.h"

#include "editor/control/KWWebHostViews.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionWebView),
    KW_CLASS_ENTRY(CKWEmbedRichEditor),
};

}  // namespace

KWClassTable EditorControlClasses() { return KWMakeClassTable(kClasses); }
