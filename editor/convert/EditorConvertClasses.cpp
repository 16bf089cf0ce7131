/*
 * Builds the class table for the converters from one array, where a new converter needs its own
 * entry.
 */
#include "editor/convert/EditorConvertClasses.h"

#include "editor/convert/KWRichText2WebFmtConvert.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWRichText2WebFmtConvert),
};

}  // namespace

KWClassTable EditorConvertClasses() { return KWMakeClassTable(kClasses); }
