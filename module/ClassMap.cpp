#include "module/ClassMap.h"

#include <vector>

#include "editor/control/EditorControlClasses.h"
#include "editor/convert/EditorConvertClasses.h"
#include "editor/logics/EditorLogicsClasses.h"
#include "group/logic/GroupLogicClasses.h"
#include "group/mgr/GroupMgrClasses.h"
#include "group/richtext/GroupRichtextClasses.h"
#include "hostui/extmgr/HostuiExtmgrClasses.h"
#include "integration/IntegrationClasses.h"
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

namespace {

// Every folder's table, the end mark after them (a class map ends with an empty entry).
std::vector<KWClassEntry> GatherClasses() {
  const KWClassTable tables[] = {
      LogicClasses(),
      EditorConvertClasses(),
      IntegrationClasses(),
      WindowBaseClasses(),
      WindowWebpageClasses(),
      ItemsRowsClasses(),
      ItemsViewsClasses(),
      ItemsFactoriesClasses(),
      ItemsRichtextClasses(),
      ItemsLinkClasses(),
      ItemsPictureClasses(),
      ItemsLocationClasses(),
      ItemsLinkViewClasses(),
      ItemsLocationViewClasses(),
      ItemsRichtextViewClasses(),
      EditorLogicsClasses(),
      EditorControlClasses(),
      ItemsViewfactoriesClasses(),
      ItemsContainersClasses(),
      ItemsAudioClasses(),
      ItemsFileClasses(),
      GroupMgrClasses(),
      GroupLogicClasses(),
      GroupRichtextClasses(),
      HostuiExtmgrClasses(),
  };
  std::vector<KWClassEntry> classes;
  for (const KWClassTable& table : tables) classes.insert(classes.end(), table.entries, table.entries + table.count);
  classes.push_back(KWClassEntry{nullptr, nullptr, nullptr});
  return classes;
}

}  // namespace

const KWClassEntry* TrovaryClassMap(size_t* count) {
  static const std::vector<KWClassEntry> classes = GatherClasses();
  if (count) *count = classes.size() - 1;
  return classes.data();
}
