# Which plug-in libraries the end-to-end tests load, and where menuhost looks for them:
#   MENU_TESTED_PORTICO, MENU_TESTED_SORTIE  the library files
#   MENU_TESTED_PLUGIN_DIR                   the folder to pass to menuhost's --plugins
#   MENU_PLUGIN_TESTED_TREE                  where the examples' tests find their libraries
#                                            (menu_plugin_add_tests); empty: their own targets
#   menu_tested_plugins                      a target that builds them
# Normally these are this tree's own portico and sortie. With MENU_SHIPPED_TOOLCHAIN set (the i686
# Windows configuration), the plug-ins are built once more in a tree of their own under
# <build>/shipped with that toolchain and the settings of the windows-i686-ship preset (Release,
# stripped, reproducible), and the tests load those: the DLLs under test are, byte for byte, the DLLs
# that make dist packages. The example plug-ins are built there too, as an author builds them from
# the SDK: a DLL of the posix thread model (this tree's own) takes a thread-local storage slot at
# every load and never gives it back, so the process aborts after about a thousand loads, which a
# validation at the higher strictness levels makes.
set(MENU_SHIPPED_TOOLCHAIN "" CACHE FILEPATH
    "Toolchain of the shipped plug-ins, built in a tree of their own and loaded by the tests")

add_custom_target(menu_tested_plugins)
if(MENU_SHIPPED_TOOLCHAIN)
  include(ExternalProject)
  set(shipped ${CMAKE_BINARY_DIR}/shipped)
  ExternalProject_Add(menu_shipped
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${shipped}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${MENU_SHIPPED_TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
               -DMENU_BUILD_TESTS=OFF -DMENU_SHIP=ON -DMENU_WERROR=${MENU_WERROR}
    BUILD_COMMAND $(MAKE) portico sortie hangar
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${shipped}/portico/portico.dll ${shipped}/sortie/sortie.dll
                     ${shipped}/examples/hangar/hangar.dll)
  add_dependencies(menu_tested_plugins menu_shipped)
  set(MENU_TESTED_PORTICO ${shipped}/portico/portico${CMAKE_SHARED_MODULE_SUFFIX})
  set(MENU_TESTED_SORTIE ${shipped}/sortie/sortie${CMAKE_SHARED_MODULE_SUFFIX})
  set(MENU_TESTED_PLUGIN_DIR ${shipped})
  set(MENU_PLUGIN_TESTED_TREE ${shipped})
else()
  add_dependencies(menu_tested_plugins portico sortie)
  set(MENU_TESTED_PORTICO $<TARGET_FILE:portico>)
  set(MENU_TESTED_SORTIE $<TARGET_FILE:sortie>)
  set(MENU_TESTED_PLUGIN_DIR ${CMAKE_BINARY_DIR})
  set(MENU_PLUGIN_TESTED_TREE "")
endif()

# What ships is lean (menu_plugin_lean, cmake/MenuPlugin.cmake). Test builds keep exceptions and
# type information: their test classes derive from the framework's.
set(MENU_PLUGIN_LEAN ${MENU_SHIP})
if(MENU_SHIP)
  menu_plugin_lean(menu_platform menu_core menu_framework portico_code portico sortie_code sortie)
endif()
