/*
 * Puts the script object's class into the table that the module's class map and the tests read.
 */
#include "hostui/script/HostuiScriptClasses.h"

#include "hostui/script/KWTrovaryObject.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWTrovaryObject),
};

}  // namespace

KWClassTable HostuiScriptClasses() { return KWMakeClassTable(kClasses); }
