# MENU_RUNS_32BIT: whether this machine runs 32-bit x86 programs directly (cmake/runs-32bit.sh
# builds a tiny -m32 program and runs it). Asked once and cached; pass -DMENU_RUNS_32BIT=OFF to try
# the fallbacks on a machine that does.
if(NOT DEFINED MENU_RUNS_32BIT)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/runs-32bit.sh RESULT_VARIABLE menu_probe_status
                  OUTPUT_QUIET ERROR_QUIET)
  if(menu_probe_status EQUAL 0)
    set(MENU_RUNS_32BIT ON CACHE BOOL "This machine runs 32-bit x86 programs directly")
  else()
    set(MENU_RUNS_32BIT OFF CACHE BOOL "This machine runs 32-bit x86 programs directly")
  endif()
endif()
