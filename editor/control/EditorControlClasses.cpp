#include "editor/control/EditorControlClasses.h"

#include "editor/control/KWEmbedRichEditor.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWEmbedRichEditor),
};

}  // namespace

KWClassTable EditorControlClasses() { return KWMakeClassTable(kClasses); }
