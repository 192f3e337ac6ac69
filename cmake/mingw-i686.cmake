set(CMAKE_SYSTEM_NAME Windows)
# The posix thread model: GoogleTest needs std::mutex (linked statically, so no runtime DLL).
# mingw-i686-win32.cmake picks the win32 model for what ships.
if(NOT MENU_MINGW_THREADS)
  set(MENU_MINGW_THREADS posix)
endif()
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-${MENU_MINGW_THREADS})
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-${MENU_MINGW_THREADS})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Tests run under 32-bit Wine where this machine runs 32-bit programs; elsewhere the build is only
# built and its DLLs checked (the Makefile then turns the tests off and says so).
include(${CMAKE_CURRENT_LIST_DIR}/runs-32bit.cmake)
if(MENU_RUNS_32BIT)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
