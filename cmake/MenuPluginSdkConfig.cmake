# The menu plug-in SDK as a CMake package:
#
#   find_package(MenuPluginSdk CONFIG REQUIRED)   # -DCMAKE_PREFIX_PATH=<the SDK's folder>
#   menu_plugin_add(myscreen SOURCES exports.cpp my_screen.cpp)
#
# It gives
#   MenuPluginSdk::framework   the shell contract, the binding, the screen and page bases, the
#                              core containers and the platform layer, compiled from the SDK's
#                              sources (src/) by this project's compiler, lean (no exceptions, no
#                              run-time type information), with hidden visibility
#   menu_plugin_add, menu_plugin_add_tests   see MenuPlugin.cmake beside this file
#   MENU_PLUGIN_MENUHOST       the SDK's menuhost that loads what this project builds: the Linux
#                              x86_64 one for a 64-bit Linux build, the Windows one for a 32-bit
#                              Windows build; empty for any other build
#   MENU_PLUGIN_SDK_DIR        the SDK's folder
#
# Windows builds must use the MinGW-w64 win32 thread model (cmake/mingw-i686-win32.cmake): with
# the posix model every DLL links a threads runtime the game's process has no use for, and the
# configuration stops here saying so.
if(TARGET MenuPluginSdk::framework)
  return() # found already in this project
endif()
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)
get_filename_component(MENU_PLUGIN_SDK_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(MINGW)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -v ERROR_VARIABLE menu_compiler_says
                  OUTPUT_VARIABLE menu_compiler_out RESULT_VARIABLE menu_compiler_status)
  if("${menu_compiler_says}${menu_compiler_out}" MATCHES "Thread model: ([A-Za-z0-9]+)"
     AND NOT CMAKE_MATCH_1 STREQUAL "win32")
    message(FATAL_ERROR
      "MenuPluginSdk: ${CMAKE_CXX_COMPILER} uses the ${CMAKE_MATCH_1} thread model: every DLL it "
      "links carries a threads runtime (TLS callbacks, semaphores) into the game's process. "
      "Configure with the win32 thread model: "
      "-DCMAKE_TOOLCHAIN_FILE=${MENU_PLUGIN_SDK_DIR}/cmake/mingw-i686-win32.cmake "
      "in a new build folder.")
  endif()
endif()
if(WIN32 AND NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  message(WARNING "MenuPluginSdk: this is a 64-bit Windows build; the game loads 32-bit DLLs "
                  "only (cmake/mingw-i686-win32.cmake builds them)")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/MenuWarnings.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/MenuPlugin.cmake)
set(MENU_PLUGIN_LEAN ON)

# The version text the framework shows on the banner label comes from this header.
add_library(menu_version INTERFACE)
target_include_directories(menu_version INTERFACE ${MENU_PLUGIN_SDK_DIR}/src/generated)
foreach(part platform core framework)
  add_subdirectory(${MENU_PLUGIN_SDK_DIR}/src/${part} ${CMAKE_BINARY_DIR}/menu-plugin-sdk/${part}
                   EXCLUDE_FROM_ALL)
  set_target_properties(menu_${part} PROPERTIES
    CXX_EXTENSIONS OFF
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  menu_plugin_lean(menu_${part})
endforeach()
target_compile_features(menu_platform PUBLIC cxx_std_20)
# 32-bit builds pin the byte layouts of the records shared with the shell (framework/contract.h).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_definitions(menu_platform PUBLIC MENU_LAYOUT_32=1)
endif()
add_library(MenuPluginSdk::framework ALIAS menu_framework)

set(MENU_PLUGIN_MENUHOST "")
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(MENU_PLUGIN_MENUHOST ${MENU_PLUGIN_SDK_DIR}/menuhost/win32/menuhost.exe)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SIZEOF_VOID_P EQUAL 8 AND
       CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(MENU_PLUGIN_MENUHOST ${MENU_PLUGIN_SDK_DIR}/menuhost/linux-x86_64/menuhost)
endif()
cmake_policy(POP)
