cmake_policy(VERSION 3.25)
# Runs menuhost validate on faulty plug-ins whose checks come to every outcome between them, each
# writing a JSON report, and validates the reports against the schema with Debian's Python
# jsonschema.
#   -DPROGRAM= -DEMULATOR= -DPYTHON= -DSCHEMA= -DCHECKER= -DWORK= -DBUDGET=
#   -DPAIR= -DINPUT= -DINIT_ONLY= (the faulty plug-ins)
if(NOT PYTHON)
  message(FATAL_ERROR "Debian's /usr/bin/python3 is missing: install python3 and python3-jsonschema")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/scratch)
set(reports)
# One run of menuhost validate writing ${WORK}/NAME.json; it must find a failure (status 1).
function(validate name)
  execute_process(
    COMMAND ${EMULATOR} ${PROGRAM} validate --as Main --scratch ${WORK}/scratch
            --json ${WORK}/${name}.json ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "menuhost validate ${ARGN} exited with ${status}, expected 1\n${out}${err}")
  endif()
  set(reports ${reports} ${WORK}/${name}.json PARENT_SCOPE)
endfunction()
validate(pair --strictness 4 ${PAIR})              # passed, with notes, skipped, failed
validate(input --strictness 2 --seed 5 --budget ${BUDGET}
         --test-filter "exports|input-sweep|pages-and-commands" ${INPUT}) # crashed, timed out
validate(init-only --strictness 1 ${INIT_ONLY})    # no replay at all, skipped for an export
execute_process(COMMAND ${PYTHON} ${CHECKER} ${SCHEMA} ${reports}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
file(REMOVE_RECURSE ${WORK})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the JSON reports do not match their schema")
endif()
