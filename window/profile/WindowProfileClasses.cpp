/*
 * Gathers the window's four profile classes into the table that callers get from one function; a
 * class missing from the array is missing from that table too.
 */
#include "window/profile/WindowProfileClasses.h"

#include "window/profile/KWBaseProfileLogic.h"
#include "window/profile/KWCollectProfileLogic.h"
#include "window/profile/KWCollectionProfileCtrl.h"
#include "window/profile/KWGroupProfileLogic.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWBaseProfileLogic),
    KW_CLASS_ENTRY(CKWCollectProfileLogic),
    KW_CLASS_ENTRY(CKWGroupProfileLogic),
    KW_CLASS_ENTRY(CKWCollectionProfileCtrl),
};

}  // namespace

KWClassTable WindowProfileClasses() { return KWMakeClassTable(kClasses); }
