# One target per source folder. A folder's target holds the folder's own sources, gives its users
# the repository root as include directory (includes read "core/store/StoreEngine.h") and links
# the folders and libraries it stands on. Which folder may include which is checked by
# scripts/check_layers.py; the targets only carry the build.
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
endfunction()

# Module code keeps its symbols hidden: only the four exports leave libtrovary.so.
function(trovary_module_folder name)
  trovary_folder(${name} STATIC ${ARGN})
  get_target_property(type ${name} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${name} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  endif()
endfunction()
