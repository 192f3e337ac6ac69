# The win32 thread model: what ships creates no threads, so it links no threads runtime (no TLS
# callbacks or vectored exception handler installed in the game's process, no thread or semaphore
# imports). The i686 test tree builds the shipped plug-ins through this toolchain.
set(MENU_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
