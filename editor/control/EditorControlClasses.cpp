/*
 * Collects the three rich editor classes in one constant table for EditorControlClasses to hand
 * out; a class without an entry is missing there.
 */
#include "editor/control/EditorControlClasses.h"

#include "editor/control/KWBaseRichEditor.h"
#include "editor/control/KWEmbedRichEditor.h"
#include "editor/control/KWWebRichEditor.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWBaseRichEditor),
    KW_CLASS_ENTRY(CKWEmbedRichEditor),
    KW_CLASS_ENTRY(CKWWebRichEditor),
};

}  // namespace

KWClassTable EditorControlClasses() { return KWMakeClassTable(kClasses); }
