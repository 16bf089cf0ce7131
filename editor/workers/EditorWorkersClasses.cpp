/*
 * Builds the module's table of creatable classes for the HTML and image workers and the background
 * page's logic; a class with no entry in kClasses is not in it.
 */
#include "editor/workers/EditorWorkersClasses.h"

#include "editor/workers/KWHandEditDataLogic.h"
#include "editor/workers/KWHtmlWorkers.h"
#include "editor/workers/KWImageExtractWorker.h"
#include "editor/workers/KWImageReplaceWorker.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWHtmlWorkerSync),
    KW_CLASS_ENTRY(CKWHtmlWorkerAsync),
    KW_CLASS_ENTRY(CKWImageExtractWorker),
    KW_CLASS_ENTRY(CKWImageReplaceWorker),
    KW_CLASS_ENTRY(CKWHandEditDataLogic),
};

}  // namespace

KWClassTable EditorWorkersClasses() { return KWMakeClassTable(kClasses); }
