# The test "layers": each subsystem includes only the layers below it, and the tests that are
# meant to need Qt Core and Network only load no Qt Gui or Widgets library when they run.
#   cmake -DSOURCE_DIR=<source tree> -DCORE_PROGRAMS=<program|program|...> -P check_layers.cmake

set(failures 0)

# forbid_includes(<prefixes> <folders...>): no file of the folders includes a header whose path
# starts with one of the prefixes, written as alternatives of a regular expression ("app|ui").
function(forbid_includes forbidden)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(source ${sources})
      if(source MATCHES "^${SOURCE_DIR}/engine/tests/")
        continue() # engine tests may use the test support
      endif()
      file(STRINGS ${source} includes REGEX "^#include \"(${forbidden})/")
      foreach(line ${includes})
        file(RELATIVE_PATH path ${SOURCE_DIR} ${source})
        message("${path}: ${line}")
        math(EXPR failures "${failures} + 1")
      endforeach()
    endforeach()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# The main window and start-up sit on top of everything.
forbid_includes("app" settings report extras ui testsupport)
# The shared widget layer knows no window of the program.
forbid_includes("settings|report|extras|cli" ui)
# The engine is Qt Core and Network only and builds on nothing of the program.
forbid_includes("app|ui|settings|report|extras|resources|cli|testsupport" engine)

string(REPLACE "|" ";" programs "${CORE_PROGRAMS}")
foreach(program ${programs})
  execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message("${program}: ldd failed")
    math(EXPR failures "${failures} + 1")
  elseif(libraries MATCHES "libQt6(Gui|Widgets)[^ ]*")
    message("${program} loads ${CMAKE_MATCH_0}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layering faults")
endif()
