# The ranking of every source folder, lowest first: a folder target may link only folders ranked
# below it, and includes only what it links (scripts/check_layers.py holds the tree to both). A
# file belongs to the longest entry that is a prefix of its path. Rooms that are planned but not
# built yet keep their place here, so the plan is fixed before their code comes.
set(TROVARY_LAYERS
  # The client stand-in.
  client/com client/relay client/basalt client/granite client/pixora client/services client/shell
  client/trellis client/pw
  # The module, ground first: the public interfaces, the core by concern.
  public
  core/codes core/base core/async core/reports core/text core/media core/records core/ui
  core/protocol core/transfers core/store core/stored core/parts core/server
  # The local HTTP service, the collection logic.
  integration logic
  # Items, views and factories.
  items/base items/translators items/rows items/views items/rowkit items/factories
  items/richtext items/link items/picture items/location items/file items/audio items/link_view
  items/location_view items/richtext_view items/viewfactories items/containers
  # The rich editor and drafts.
  editor/page editor/convert editor/control editor/logics editor/workers editor/uitasks
  editor/drafts editor/windows
  # Host integration's windows and managers.
  hostui/serverconfig hostui/tips hostui/yellowbar hostui/script hostui/extmgr
  # The collection window.
  window/base window/dragdrop window/providers window/list window/folders window/search
  window/toolbars window/statusbar window/batch window/profile window/webpage window/main
  # The group collections.
  group group/records group/store group/stored group/net group/logic group/richtext group/mgr
  # The roof: the exports, the class map and class registration.
  module
  # The bench: harness halves, servers, host, tests, benchmarks, fuzz targets.
  testing/server testing/client testing/module testing/demo host testing/demo_server tests bench fuzz
)
