/*
 * Builds the one table through which the module's COM classes are found and created. The first
 * call of TrovaryClassMap copies each folder's table into a single vector, gives the collection
 * manager a creator that starts the module first, and closes the vector with an empty entry. The
 * vector is a static local, so later calls hand out the same entries without gathering again, and
 * the pointer stays good until the module's statics are destroyed. Callers may go by the count or
 * walk to the end mark.
 */
#include "module/ClassMap.h"

#include <vector>

#include "editor/control/EditorControlClasses.h"
#include "editor/convert/EditorConvertClasses.h"
#include "editor/logics/EditorLogicsClasses.h"
#include "editor/drafts/EditorDraftsClasses.h"
#include "editor/uitasks/EditorUitasksClasses.h"
#include "editor/windows/EditorWindowsClasses.h"
#include "editor/workers/EditorWorkersClasses.h"
#include "group/logic/GroupLogicClasses.h"
#include "group/mgr/GroupMgrClasses.h"
#include "group/richtext/GroupRichtextClasses.h"
#include "hostui/script/HostuiScriptClasses.h"
#include "hostui/tips/HostuiTipsClasses.h"
#include "hostui/yellowbar/HostuiYellowbarClasses.h"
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
#include "logic/TrovaryMgr.h"
#include "module/TrovaryModule.h"
#include "window/base/WindowBaseClasses.h"
#include "window/batch/WindowBatchClasses.h"
#include "window/folders/WindowFoldersClasses.h"
#include "window/list/WindowListClasses.h"
#include "window/main/WindowMainClasses.h"
#include "window/profile/WindowProfileClasses.h"
#include "window/providers/WindowProvidersClasses.h"
#include "window/search/WindowSearchClasses.h"
#include "window/toolbars/WindowToolbarsClasses.h"
#include "window/statusbar/WindowStatusbarClasses.h"
#include "window/webpage/WindowWebpageClasses.h"

namespace {

// The collection manager is the first object the client makes: what the module keeps above the
// logic (the tips manager) is born with it.
HRESULT CreateTrovaryMgrStarting(REFIID riid, void** ppv) {
  // The start must come before the manager is made. It runs on each request to create the manager,
  // not only the first, and its outcome is not looked at here.
  TrovaryModuleStart();
  return KWCreateModuleObject<CTrovaryMgr>(riid, ppv);
}

// Every folder's table, the end mark after them (a class map ends with an empty entry).
std::vector<KWClassEntry> GatherClasses() {
  // A folder missing from this list has no classes in the map, so they can be neither created nor
  // registered through it.
  const KWClassTable tables[] = {
      LogicClasses(),
      EditorConvertClasses(),
      IntegrationClasses(),
      WindowBaseClasses(),
      WindowProvidersClasses(),
      WindowListClasses(),
      WindowFoldersClasses(),
      WindowSearchClasses(),
      WindowToolbarsClasses(),
      WindowStatusbarClasses(),
      WindowBatchClasses(),
      WindowProfileClasses(),
      WindowWebpageClasses(),
      WindowMainClasses(),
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
      EditorWorkersClasses(),
      EditorUitasksClasses(),
      EditorDraftsClasses(),
      EditorWindowsClasses(),
      ItemsViewfactoriesClasses(),
      ItemsContainersClasses(),
      ItemsAudioClasses(),
      ItemsFileClasses(),
      GroupMgrClasses(),
      GroupLogicClasses(),
      GroupRichtextClasses(),
      HostuiTipsClasses(),
      HostuiYellowbarClasses(),
      HostuiScriptClasses(),
      HostuiExtmgrClasses(),
  };
  std::vector<KWClassEntry> classes;
  // The entries are copied, so replacing a creator below changes this vector only and leaves the
  // folder's own table as it was.
  for (const KWClassTable& table : tables) classes.insert(classes.end(), table.entries, table.entries + table.count);
  // The loop dereferences each clsid, so it has to run before the end mark, whose clsid is null,
  // is appended.
  for (KWClassEntry& entry : classes)
    if (*entry.clsid == KW_CLSID(CTrovaryMgr)) entry.create = &CreateTrovaryMgrStarting;
  classes.push_back(KWClassEntry{nullptr, nullptr, nullptr});
  return classes;
}

}  // namespace

const KWClassEntry* TrovaryClassMap(size_t* count) {
  static const std::vector<KWClassEntry> classes = GatherClasses();
  // The end mark is not counted: 40 classes make a vector of 41 entries and a count of 40. Since
  // the mark is always there, the subtraction cannot go below zero.
  if (count) *count = classes.size() - 1;
  return classes.data();
}
