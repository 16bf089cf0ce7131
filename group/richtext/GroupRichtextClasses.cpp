/*
 * Hands out a constant class table whose single entry is CGroupLogic4RichText.
 */
#include "group/richtext/GroupRichtextClasses.h"

#include "group/richtext/GroupLogic4RichText.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CGroupLogic4RichText),
};

}  // namespace

KWClassTable GroupRichtextClasses() { return KWMakeClassTable(kClasses); }
