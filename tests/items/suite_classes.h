// The classes this suite registers on the platform core: the rows, views and factories, the
// web-hosting views the view factories make (the editor and the web page view), and what the views and containers make by id (the
// item query logic of the window's base, the logics, the converter).
#pragma once

#include <vector>

#include "editor/control/EditorControlClasses.h"
#include "editor/convert/EditorConvertClasses.h"
#include "editor/logics/EditorLogicsClasses.h"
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
#include "logic/LogicClasses.h"
#include "window/base/WindowBaseClasses.h"
#include "window/webpage/WindowWebpageClasses.h"

inline std::vector<KWClassTable> ItemsSuiteClasses() {
  return {ItemsRowsClasses(), ItemsViewsClasses(), ItemsFactoriesClasses(),
          ItemsRichtextClasses(), ItemsLinkClasses(), ItemsPictureClasses(),
          ItemsLocationClasses(), ItemsLinkViewClasses(), ItemsLocationViewClasses(),
          ItemsRichtextViewClasses(), ItemsViewfactoriesClasses(), ItemsContainersClasses(),
          ItemsAudioClasses(), ItemsFileClasses(), EditorControlClasses(),
          EditorLogicsClasses(), EditorConvertClasses(), LogicClasses(),
          WindowBaseClasses(), WindowWebpageClasses()};
}
