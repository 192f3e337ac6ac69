# How a menu plug-in library is built: the settings that make a library the game can load, kept
# once for this tree and for the SDK's CMake package (which includes this file).
#
#   menu_plugin_add(NAME SOURCES file... [LIBRARIES target...])
#       The plug-in library NAME: NAME.dll on Windows, NAME.so elsewhere (no "lib" prefix, as the
#       shell loads it by its screen's name). It links MenuPluginSdk::framework (the contract,
#       binding, screens, pages, core and platform layer) and LIBRARIES. Only what the sources
#       mark MENU_EXPORT (framework/binding.h) is visible outside the library: InitMenuCode and
#       ExitMenuCode. On Windows the C and C++ runtimes are linked in statically, so the DLL needs
#       no MinGW DLL beside it. With MENU_PLUGIN_LEAN on, it is compiled without exceptions and
#       run-time type information (menu_plugin_lean).
#
#   menu_plugin_lean(TARGET...)
#       Compiles the targets without exceptions and run-time type information.
#
#   menu_plugin_add_tests(NAME GAME folder [STRICTNESS 1..10] [TOURS script...])
#       CTest tests that run the plug-in NAME in menuhost (MENU_PLUGIN_MENUHOST) on the game folder:
#       NAME_validate runs `menuhost validate` at STRICTNESS (default 5) and passes when every
#       check passes; NAME_<script> runs each script on a scratch copy of the folder and passes
#       when its expectations hold and the contract check is clean. Left out, with a message,
#       where no menuhost can load what this build makes (see MENU_PLUGIN_MENUHOST). Where
#       MENU_PLUGIN_TESTED_TREE names the build folder of a second build of the project (one made
#       as it ships), the tests load NAME's library from there, at the same place in that tree.
#
#   MENU_WINDOWS_LINK_OPTIONS
#       What every Windows program and library of ours is linked with.

# Self-contained binaries: the game's folder (and Wine) hold no MinGW runtime DLLs, so the C and
# C++ runtimes go inside. No link time in the PE header: the same source gives the same bytes.
set(MENU_WINDOWS_LINK_OPTIONS -static -static-libgcc -static-libstdc++ LINKER:--no-insert-timestamp)

# What the game loads carries no exception or type-information machinery: plug-in code neither
# throws nor catches nor asks a type at run time, and without it a library links no unwinder, whose
# locks and thread-local data would bring a threads runtime's semaphores and TLS into the game's
# process.
function(menu_plugin_lean)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  endforeach()
endfunction()

function(menu_plugin_add name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT P_SOURCES)
    message(FATAL_ERROR "menu_plugin_add(${name}): no SOURCES given")
  endif()
  if(P_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "menu_plugin_add(${name}): unknown arguments ${P_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE MenuPluginSdk::framework ${P_LIBRARIES} menu_warnings)
  if(WIN32)
    target_link_options(${name} PRIVATE ${MENU_WINDOWS_LINK_OPTIONS})
  endif()
  if(MENU_PLUGIN_LEAN)
    menu_plugin_lean(${name})
  endif()
endfunction()

function(menu_plugin_add_tests name)
  cmake_parse_arguments(T "" "GAME;STRICTNESS" "TOURS" ${ARGN})
  if((DEFINED MENU_BUILD_TESTS AND NOT MENU_BUILD_TESTS) OR
     (DEFINED BUILD_TESTING AND NOT BUILD_TESTING))
    return()
  endif()
  if(NOT T_GAME)
    message(FATAL_ERROR "menu_plugin_add_tests(${name}): give the game folder (GAME folder)")
  endif()
  get_filename_component(game "${T_GAME}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT T_STRICTNESS)
    set(T_STRICTNESS 5)
  endif()
  if(NOT MENU_PLUGIN_MENUHOST)
    message(STATUS "${name}: no menuhost here loads a plug-in of this build; its tests are left out")
    return()
  endif()
  if(WIN32 AND NOT CMAKE_HOST_WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(STATUS "${name}: nothing runs Windows programs on this machine (32-bit Wine); its "
                   "tests are left out")
    return()
  endif()
  set(library $<TARGET_FILE:${name}>)
  if(MENU_PLUGIN_TESTED_TREE)
    file(RELATIVE_PATH where ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    set(library ${MENU_PLUGIN_TESTED_TREE}/${where}/${name}${CMAKE_SHARED_MODULE_SUFFIX})
  endif()
  set(run ${CMAKE_CROSSCOMPILING_EMULATOR} ${MENU_PLUGIN_MENUHOST})
  add_test(NAME ${name}_validate
           COMMAND ${run} validate --strictness ${T_STRICTNESS} --data ${game} ${library})
  # MENU_TEST_PROPERTIES: what a tree asks of every test it runs (this repository's Windows
  # trees: the fixture that boots their Wine prefix); unset in an author's tree.
  set_tests_properties(${name}_validate PROPERTIES TIMEOUT 900 ${MENU_TEST_PROPERTIES})
  foreach(tour IN LISTS T_TOURS)
    get_filename_component(script "${tour}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(stem "${tour}" NAME_WE)
    add_test(NAME ${name}_${stem}
             COMMAND ${run} --quiet --copy-of ${game} --plugin ${name}=${library} ${script})
    set_tests_properties(${name}_${stem} PROPERTIES TIMEOUT 300 ${MENU_TEST_PROPERTIES})
  endforeach()
endfunction()
