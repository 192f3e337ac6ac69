# Tests under Wine. Each build tree runs its Windows programs in a Wine prefix of its own,
# <build>/wine-prefix, through <build>/wine-run.sh, which sets that prefix and calls
# cmake/wine-run.sh: two checkouts, two configurations or two people testing at once never share a
# prefix or a server.
#
# A test run shares one Wine server: the fixture's first test (wine_prefix_start) makes and boots
# the prefix and starts the server before any test starts, the last one (wine_server_stop) stops
# it after the last test. Every test that runs a program under Wine requires the fixture: give its
# add_test the properties in MENU_TEST_PROPERTIES (menu_add_test does so for GoogleTest programs).
#
# Sets CMAKE_CROSSCOMPILING_EMULATOR to the tree's wrapper and MENU_TEST_PROPERTIES.
set(MENU_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(menu_wine_arch win32)
else()
  set(menu_wine_arch win64)
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine-run.sh CONTENT "#!/bin/sh
# Made by CMake: runs a program under Wine in this build tree's own prefix (see cmake/Wine.cmake).
WINEPREFIX='${MENU_WINE_PREFIX}' WINEARCH=${menu_wine_arch} exec '${CMAKE_CROSSCOMPILING_EMULATOR}' \"$@\"
")
file(CHMOD ${CMAKE_BINARY_DIR}/wine-run.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

add_test(NAME wine_prefix_start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start)
add_test(NAME wine_server_stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
# Booting a new prefix takes a minute on a busy machine; the limit leaves it room.
set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 900)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120)
set(MENU_TEST_PROPERTIES FIXTURES_REQUIRED wine)
