/*
 * Gathers the four UI task classes in one constant table and hands it out, so that the platform
 * core can create them by interface.
 */
#include "editor/uitasks/EditorUitasksClasses.h"

#include "editor/uitasks/KWHtmlUITask.h"
#include "editor/uitasks/KWItemQuery.h"
#include "editor/uitasks/KWReUploadUITask.h"
#include "editor/uitasks/KWUITask.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWItemQuery),
    KW_CLASS_ENTRY(CKWUITask),
    KW_CLASS_ENTRY(CKWHtmlUITask),
    KW_CLASS_ENTRY(CKWReUploadUITask),
};

}  // namespace

KWClassTable EditorUitasksClasses() { return KWMakeClassTable(kClasses); }
