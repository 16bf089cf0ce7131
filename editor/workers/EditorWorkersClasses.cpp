#include "editor/workers/EditorWorkersClasses.h"

#include "editor/workers/KWHtmlWorkers.h"
#include "editor/workers/KWImageExtractWorker.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWHtmlWorkerSync),
    KW_CLASS_ENTRY(CKWHtmlWorkerAsync),
    KW_CLASS_ENTRY(CKWImageExtractWorker),
};

}  // namespace

KWClassTable EditorWorkersClasses() { return KWMakeClassTable(kClasses); }
