# Compile settings shared by every target of the project.
add_library(velmora_common INTERFACE)
target_compile_options(velmora_common INTERFACE -Wall -Wextra -Wpedantic)
if(VELMORA_WERROR)
  target_compile_options(velmora_common INTERFACE -Werror)
endif()
if(VELMORA_SANITIZE)
  target_compile_options(velmora_common INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(velmora_common INTERFACE -fsanitize=address,undefined)
  # The sanitizer run also checks the code's own invariants: Q_ASSERT and assert() stay in,
  # whatever the build type (-UNDEBUG comes after the build type's -DNDEBUG).
  target_compile_definitions(velmora_common INTERFACE QT_FORCE_ASSERTS)
  target_compile_options(velmora_common INTERFACE -UNDEBUG)
endif()
target_compile_definitions(velmora_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_KEYWORDS
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)
target_include_directories(velmora_common INTERFACE
  ${PROJECT_SOURCE_DIR}
  ${PROJECT_BINARY_DIR}/generated)

# velmora_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# Builds one Qt Test program and registers it with CTest. Every test runs headless and with its
# own temporary HOME and XDG folders, so no test can touch the user's real settings.
function(velmora_add_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE velmora_common Qt6::Test ${ARG_LIBS})
  # Where the built program folder is, for tests that read the files shipped beside the program.
  target_compile_definitions(${ARG_NAME} PRIVATE VELMORA_BUILD_PROGRAM_DIR="${VELMORA_PROGRAM_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(sandbox ${CMAKE_BINARY_DIR}/test-home/${ARG_NAME})
  add_test(NAME ${ARG_NAME}
    COMMAND ${CMAKE_COMMAND} -E env
      HOME=${sandbox}
      XDG_CONFIG_HOME=${sandbox}/config
      XDG_DATA_HOME=${sandbox}/data
      XDG_CACHE_HOME=${sandbox}/cache
      XDG_RUNTIME_DIR=${sandbox}/runtime
      QT_QPA_PLATFORM=offscreen
      $<TARGET_FILE:${ARG_NAME}>)
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  add_custom_command(TARGET ${ARG_NAME} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${sandbox}/config ${sandbox}/data ${sandbox}/cache ${sandbox}/runtime
    COMMAND chmod 700 ${sandbox}/runtime)
endfunction()

# velmora_ship_file(<source> [<name in the program folder>])
# Copies a file that ships beside the program into the program folder at build time.
function(velmora_ship_file source)
  get_filename_component(name ${source} NAME)
  if(ARGC GREATER 1)
    set(name ${ARGV1})
  endif()
  get_filename_component(absolute ${source} ABSOLUTE)
  string(MAKE_C_IDENTIFIER "ship_${name}" target)
  add_custom_command(OUTPUT ${VELMORA_PROGRAM_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${absolute} ${VELMORA_PROGRAM_DIR}/${name}
    DEPENDS ${absolute})
  add_custom_target(${target} ALL DEPENDS ${VELMORA_PROGRAM_DIR}/${name})
  set_property(GLOBAL APPEND PROPERTY VELMORA_SHIPPED_FILES ${VELMORA_PROGRAM_DIR}/${name})
endfunction()

# velmora_add_tests(<prefix> [CORE] [TESTS <names...>] LIBS <targets...> [DEPENDS <targets...>]
#                   [TIMEOUT <seconds>])
# Registers tests/tst_<name>.cpp of the calling folder as the test <prefix>_<name>, linking only
# LIBS. Without TESTS it takes every tst_*.cpp there that no earlier call of the folder took, so a
# folder's last call gathers its remaining tests and a new test file is never left out.
# CORE: the tests link Qt Core and Network only: the configuration stops if they link Qt Gui or
# Widgets, and the test "layers" checks what the built programs load.
# DEPENDS: targets that the tests need built first, such as files shipped into the program folder.
function(velmora_add_tests prefix)
  cmake_parse_arguments(ARG "CORE" "TIMEOUT" "TESTS;LIBS;DEPENDS" ${ARGN})
  get_property(taken DIRECTORY PROPERTY VELMORA_TESTS_TAKEN)
  if(ARG_TESTS)
    set(names ${ARG_TESTS})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_*.cpp)
    set(names)
    foreach(source ${sources})
      get_filename_component(name ${source} NAME_WE)
      string(REGEX REPLACE "^tst_" "" name ${name})
      if(NOT name IN_LIST taken)
        list(APPEND names ${name})
      endif()
    endforeach()
  endif()
  foreach(name ${names})
    set(test ${prefix}_${name})
    velmora_add_test(NAME ${test} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_${name}.cpp
      LIBS ${ARG_LIBS} TIMEOUT ${ARG_TIMEOUT})
    if(ARG_DEPENDS)
      add_dependencies(${test} ${ARG_DEPENDS})
    endif()
    if(ARG_CORE)
      set_property(GLOBAL APPEND PROPERTY VELMORA_CORE_TESTS ${test})
    endif()
    set_property(DIRECTORY APPEND PROPERTY VELMORA_TESTS_TAKEN ${name})
  endforeach()
endfunction()

# velmora_linked_targets(<target> <variable>): the targets that <target> links, directly or through
# the libraries it links, itself included.
function(velmora_linked_targets target variable)
  set(pending ${target})
  set(seen)
  while(NOT pending STREQUAL "")
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    set(items)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(values ${current} ${property})
      if(values)
        list(APPEND items ${values})
      endif()
    endforeach()
    foreach(item IN LISTS items)
      # A static library's private dependencies are passed on as $<LINK_ONLY:...>.
      if(item MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
        list(APPEND pending ${CMAKE_MATCH_1})
      elseif(NOT item MATCHES "^\\$<")
        list(APPEND pending ${item})
      endif()
    endforeach()
  endwhile()
  set(${variable} ${seen} PARENT_SCOPE)
endfunction()

# velmora_add_layer_check(): after every subsystem is defined. Stops the configuration when a test
# registered as CORE links Qt Gui or Widgets, and registers the test "layers"
# (cmake/check_layers.cmake), which checks the includes of each layer and what the built Core
# tests load.
function(velmora_add_layer_check)
  get_property(core_tests GLOBAL PROPERTY VELMORA_CORE_TESTS)
  set(programs)
  foreach(test ${core_tests})
    velmora_linked_targets(${test} linked)
    foreach(library Qt6::Widgets Qt6::Gui)
      if(library IN_LIST linked)
        message(FATAL_ERROR "${test} is registered as a Qt Core test but links ${library}")
      endif()
    endforeach()
    list(APPEND programs $<TARGET_FILE:${test}>)
  endforeach()
  string(JOIN "|" programs ${programs})
  add_test(NAME layers
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} "-DCORE_PROGRAMS=${programs}"
      -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
endfunction()
