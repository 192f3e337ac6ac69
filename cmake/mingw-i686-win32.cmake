set(CMAKE_SYSTEM_NAME Windows)
# The win32 thread model: what ships creates no threads, so it links no threads runtime (no TLS
# callbacks or vectored exception handler installed in the game's process, no thread or semaphore
# imports). The i686 test tree (mingw-i686.cmake) builds these plug-ins through this toolchain.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
