# Configures a libFuzzer build in WORK_DIR and fails unless the sources of the libraries the fuzz
# targets reach compile with the fuzzer's instrumentation.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${GENERATOR} -DCMAKE_C_COMPILER=${CC}
          -DCMAKE_CXX_COMPILER=${CXX} -DTROVARY_LIBFUZZER=ON -DCMAKE_BUILD_TYPE=Debug
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the libFuzzer build does not configure: ${errors}")
endif()
file(READ ${WORK_DIR}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(checked 0)
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  # The frame reader (core), the message parser and the data trees (client), the plug-in bodies'
  # reader (integration).
  if(file MATCHES "core/protocol/ServerPack\\.cpp$|client/services/.*MsgSchema.*\\.cpp$|client/basalt/KWDataTree\\.cpp$|integration/HttpCollectHandler\\.cpp$")
    math(EXPR checked "${checked} + 1")
    if(NOT command MATCHES "-fsanitize=fuzzer-no-link")
      message(FATAL_ERROR "${file} is built without the fuzzer's instrumentation")
    endif()
  endif()
endforeach()
if(checked LESS 4)
  message(FATAL_ERROR "the sources behind the fuzz targets were not found (${checked})")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
