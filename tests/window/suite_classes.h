// The classes this suite registers on the platform core: the window's logic base objects and the
// items they show.
#pragma once

#include <vector>

#include "items/audio/ItemsAudioClasses.h"
#include "items/containers/ItemsContainersClasses.h"
#include "items/factories/ItemsFactoriesClasses.h"
#include "items/file/ItemsFileClasses.h"
#include "items/link/ItemsLinkClasses.h"
#include "items/link_view/ItemsLinkViewClasses.h"
#include "items/location/ItemsLocationClasses.h"
#include "items/location_view/ItemsLocationViewClasses.h"
#include "items/picture/ItemsPictureClasses.h"
#include "items/richtext/ItemsRichtextClasses.h"
#include "items/richtext_view/ItemsRichtextViewClasses.h"
#include "items/rows/ItemsRowsClasses.h"
#include "items/viewfactories/ItemsViewfactoriesClasses.h"
#include "items/views/ItemsViewsClasses.h"
#include "window/base/WindowBaseClasses.h"
#include "window/batch/WindowBatchClasses.h"
#include "window/folders/WindowFoldersClasses.h"
#include "window/list/WindowListClasses.h"
#include "window/search/WindowSearchClasses.h"
#include "window/toolbars/WindowToolbarsClasses.h"

// Collects the class tables of the window and item modules into one list, which fixtures hand to
// ModuleClassesOnCore in their set-up. The search fixture passes it on unchanged through its
// virtual Classes, and the status bar fixture appends one more table first. Each call builds a new
// vector, so a caller can extend its own copy freely. Being inline, the function can be included
// by several test sources of one program.
inline std::vector<KWClassTable> WindowSuiteClasses() {
  // A module whose classes a test creates through the core needs its table here, unless the
  // fixture adds it itself.
  return {WindowBaseClasses(), WindowListClasses(), WindowFoldersClasses(), WindowSearchClasses(), WindowToolbarsClasses(), WindowBatchClasses(), ItemsRowsClasses(), ItemsViewsClasses(), ItemsFactoriesClasses(),
          ItemsRichtextClasses(), ItemsLinkClasses(), ItemsPictureClasses(),
          ItemsLocationClasses(), ItemsLinkViewClasses(), ItemsLocationViewClasses(),
          ItemsRichtextViewClasses(), ItemsViewfactoriesClasses(), ItemsContainersClasses(),
          ItemsAudioClasses(), ItemsFileClasses()};
}
