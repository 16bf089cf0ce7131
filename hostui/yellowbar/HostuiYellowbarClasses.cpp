/*
 * Builds a class table whose single entry is the yellow bar's implementation class.
 */
#include "hostui/yellowbar/HostuiYellowbarClasses.h"

#include "hostui/yellowbar/KWCollectYellowBar.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectYellowBar),
};

}  // namespace

KWClassTable HostuiYellowbarClasses() { return KWMakeClassTable(kClasses); }
