# A script file many times longer than the runner's read buffer, whose characters of three
# bytes straddle the buffer's boundaries, reaches the engine whole, from a file and from
# standard input: cmake -DNORV=<runner> -DWORK=<dir> -P LongScript.cmake

string(REPEAT "€" 100000 text)
set(script ${WORK}/long_script.norv)
file(WRITE ${script} "string s;\ns = \"${text}\";\nprint(to_string(string_length(s)) + string_part(s, 99999, 1) + \"end\");\n")

set(failed FALSE)
foreach(input IN ITEMS file stdin)
  if(input STREQUAL file)
    execute_process(COMMAND ${NORV} ${script} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  else()
    execute_process(COMMAND ${NORV} - INPUT_FILE ${script} OUTPUT_VARIABLE out ERROR_VARIABLE err
                    RESULT_VARIABLE status)
  endif()
  if(NOT status STREQUAL "0" OR NOT err STREQUAL "" OR NOT out STREQUAL "100000€end\n")
    message("${input}: status [${status}], stderr [${err}], stdout [${out}]")
    set(failed TRUE)
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "a long script was not read whole")
endif()
