# Output that cannot be delivered: cmake -DNORV=<runner> -DWORK=<dir> -P OutputLost.cmake
#
# A full device fails the run with a message and status 74; a reader that closes the pipe
# early ends it quietly with the same status, never by a signal.

set(script ${WORK}/prints_many_lines.norv)
file(WRITE ${script} "real i;\nfor (i = 0; i < 200000; i += 1) print(\"line \" + to_string(i));\n")

set(failed FALSE)
function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message("${what}: expected [${expected}], actual [${actual}]")
    set(failed TRUE PARENT_SCOPE)
  endif()
endfunction()

foreach(args IN ITEMS "${script}" "--help")
  execute_process(COMMAND ${NORV} ${args} OUTPUT_FILE /dev/full ERROR_VARIABLE err RESULT_VARIABLE status)
  expect("${args} > /dev/full: status" "${status}" "74")
  expect("${args} > /dev/full: stderr" "${err}" "norv: cannot write standard output: No space left on device\n")
endforeach()

execute_process(COMMAND ${NORV} ${script} COMMAND head -c 1
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULTS_VARIABLE statuses)
list(GET statuses 0 status)
expect("closed pipe: status" "${status}" "74")
expect("closed pipe: stderr" "${err}" "")
expect("closed pipe: stdout" "${out}" "l")

if(failed)
  message(FATAL_ERROR "output failures are not reported as specified")
endif()
