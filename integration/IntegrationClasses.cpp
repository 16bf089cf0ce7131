/*
 * Builds the module's class table, which has CTrovaryWebService as its one entry.
 */
#include "integration/IntegrationClasses.h"

#include "integration/TrovaryWebService.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CTrovaryWebService),
};

}  // namespace

KWClassTable IntegrationClasses() { return KWMakeClassTable(kClasses); }
