/*
 * Lists the extension manager as this directory's single entry in a class table.
 */
#include "hostui/extmgr/HostuiExtmgrClasses.h"

#include "hostui/extmgr/TrovaryExtMgr.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CTrovaryExtMgr),
};

}  // namespace

KWClassTable HostuiExtmgrClasses() { return KWMakeClassTable(kClasses); }
