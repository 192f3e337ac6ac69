cmake_policy(VERSION 3.25)
# Runs menuhost with the given arguments in an empty working folder and checks its exit status,
# what it says (and does not say), and that it leaves nothing behind.
#   -DPROGRAM= -DEMULATOR= -DARGS=<list; %WORK% is this run's folder> -DSTATUS= -DOUTPUT=<regex>
#   -DABSENT=<regex that must not match> -DERRORS=<regex standard error alone must match>
#   -DINPUT=<file fed to standard input> -DKEPT=<1: the
#   output names a scratch folder kept under %WORK%/scratch> -DWORK=<folder for this run>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/cwd ${WORK}/scratch)
string(REPLACE "%WORK%" "${WORK}" ARGS "${ARGS}")
set(input)
if(INPUT)
  set(input INPUT_FILE ${INPUT})
endif()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS} WORKING_DIRECTORY ${WORK}/cwd ${input}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(NOT "${status}" STREQUAL "${STATUS}")
  message(FATAL_ERROR "menuhost ${ARGS} exited with ${status}, expected ${STATUS}\n${all}")
endif()
if(NOT all MATCHES "${OUTPUT}")
  message(FATAL_ERROR "menuhost's output does not match \"${OUTPUT}\"\n${all}")
endif()
if(ERRORS AND NOT err MATCHES "${ERRORS}")
  message(FATAL_ERROR "menuhost's standard error does not match \"${ERRORS}\"\n${err}")
endif()
if(ABSENT AND all MATCHES "${ABSENT}")
  message(FATAL_ERROR "menuhost's output matches \"${ABSENT}\", which it must not\n${all}")
endif()
if(KEPT)
  # The folder is named by its path as the program sees it (Z:\... under Wine): its last part
  # must be a folder kept under the scratch folder given.
  if(NOT out MATCHES "menuhost: kept the scratch folder [^\n]*[/\\](menuhost-[^\r\n/\\]+)\r?\n")
    message(FATAL_ERROR "menuhost did not say where it kept the scratch folder\n${all}")
  endif()
  set(kept "${WORK}/scratch/${CMAKE_MATCH_1}")
  if(NOT IS_DIRECTORY "${kept}" OR NOT EXISTS "${kept}/menuhost.ini")
    message(FATAL_ERROR "the kept scratch folder ${kept} is not there\n${all}")
  endif()
  file(REMOVE_RECURSE "${kept}")
endif()
file(GLOB left ${WORK}/cwd/* ${WORK}/scratch/*)
file(REMOVE_RECURSE ${WORK})
if(left)
  message(FATAL_ERROR "menuhost left behind: ${left}\n${all}")
endif()
