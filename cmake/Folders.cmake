# One target per source folder. A folder's target holds the folder's own sources, gives its users
# the repository root as include directory (includes read "core/store/StoreEngine.h") and links
# the folders and libraries it stands on. Those links are the one truth of the arrows: the build
# writes them to layer_graph.txt, and scripts/check_layers.py lets a folder include only its own
# and the folders it links, and lets a folder link only folders ranked below it.
#
# trovary_folder(<target> [OBJECT|STATIC] <dependencies>...): an object library by default (its
# objects go into whatever links it directly), or a static library; a folder without sources is
# an interface library.
function(trovary_folder name)
  set(kind OBJECT)
  if(ARGC GREATER 1 AND (ARGV1 STREQUAL "OBJECT" OR ARGV1 STREQUAL "STATIC"))
    set(kind ${ARGV1})
    list(REMOVE_AT ARGN 0)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} ${kind} ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
  trovary_layer_target(${name})
endfunction()

# Names a target as the owner of the source folder it is declared in, for the layer check.
function(trovary_layer_target name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(TARGET ${name} PROPERTY TROVARY_SOURCE_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY TROVARY_LAYER_TARGETS ${name})
endfunction()

# Writes the ranking (cmake/Layers.cmake), "layer <folder>" lines lowest first, then every folder
# target and every target it reaches by its links, one a line: "target <name> <source folder or ->
# <linked target>...". Called once all folders are declared.
function(trovary_write_layer_graph file)
  get_property(pending GLOBAL PROPERTY TROVARY_LAYER_TARGETS)
  set(seen "")
  set(lines "")
  foreach(layer ${TROVARY_LAYERS})
    string(APPEND lines "layer ${layer}\n")
  endforeach()
  while(pending)
    list(POP_FRONT pending name)
    if(name IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${name})
    get_target_property(folder ${name} TROVARY_SOURCE_FOLDER)
    if(NOT folder)
      set(folder "-")
    endif()
    get_target_property(type ${name} TYPE)
    get_target_property(links ${name} INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${name} LINK_LIBRARIES)
      list(APPEND links ${own})
    endif()
    set(deps "")
    foreach(link ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link})
        get_target_property(imported ${link} IMPORTED)
        if(NOT imported AND NOT link IN_LIST deps)
          list(APPEND deps ${link})
          list(APPEND pending ${link})
        endif()
      endif()
    endforeach()
    string(REPLACE ";" " " deps "${deps}")
    string(APPEND lines "target ${name} ${folder} ${deps}\n")
  endwhile()
  file(WRITE ${file} "${lines}")
endfunction()

# Module code keeps its symbols hidden: only the four exports leave libtrovary.so.
function(trovary_module_folder name)
  trovary_folder(${name} STATIC ${ARGN})
  get_target_property(type ${name} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${name} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  endif()
endfunction()

# trovary_folder_group(<aggregate> <prefix> <folder>...): adds the folders, lowest first (each
# target named <prefix><folder>), and an interface target <aggregate> that links them all.
function(trovary_folder_group aggregate prefix)
  foreach(folder ${ARGN})
    add_subdirectory(${folder})
  endforeach()
  add_library(${aggregate} INTERFACE)
  foreach(folder ${ARGN})
    target_link_libraries(${aggregate} INTERFACE ${prefix}${folder})
  endforeach()
endfunction()
