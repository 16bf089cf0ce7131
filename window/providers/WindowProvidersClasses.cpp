/*
 * Gathers the class entries of the two data providers and the two data filters into one constant
 * table, which a single function hands out.
 */
#include "window/providers/WindowProvidersClasses.h"

#include "window/providers/KWDataFilters.h"
#include "window/providers/KWDataProvider.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectDataProvider),
    KW_CLASS_ENTRY(CKWGroupDataProvider),
    KW_CLASS_ENTRY(CKWCommDataFilter),
    KW_CLASS_ENTRY(CKWGroupDataFilter),
};

}  // namespace

KWClassTable WindowProvidersClasses() { return KWMakeClassTable(kClasses); }
