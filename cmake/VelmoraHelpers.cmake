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

# velmora_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI])
# Builds one Qt Test program and registers it with CTest. Every test runs headless and with its
# own temporary HOME and XDG folders, so no test can touch the user's real settings.
function(velmora_add_test)
  cmake_parse_arguments(ARG "GUI" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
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

# velmora_add_tests_in(<folder> LIBS <targets...> [GUI])
# Registers every tst_<name>.cpp of <folder> as the test <subsystem>_<name>.
function(velmora_add_tests_in folder)
  cmake_parse_arguments(ARG "GUI" "PREFIX" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${folder}/tst_*.cpp)
  foreach(source ${test_sources})
    get_filename_component(name ${source} NAME_WE)
    string(REGEX REPLACE "^tst_" "" name ${name})
    velmora_add_test(NAME ${ARG_PREFIX}_${name} SOURCES ${source} LIBS ${ARG_LIBS})
  endforeach()
endfunction()
