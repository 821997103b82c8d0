# Runs one golden script: cmake -DNORV=<runner> -DSCRIPT=<dir/name.norv> -P RunScript.cmake
#
# Beside the script:
#   name.args    the runner's arguments, one per line; {script} stands for the script's file
#                name (absent: --seed 12345 {script})
#   name.out     expected standard output (absent: empty)
#   name.err     expected standard error (absent: empty)
#   name.status  expected exit status (absent: 0)
# The runner starts in the script's directory, with the script itself on standard input, so
# messages that name the file do not depend on where the source tree lies.

get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(file ${SCRIPT} NAME)
get_filename_component(stem ${SCRIPT} NAME_WLE)
set(base ${dir}/${stem})

function(read_expected suffix default out)
  if(EXISTS ${base}.${suffix})
    file(READ ${base}.${suffix} text)
  else()
    set(text "${default}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(EXISTS ${base}.args)
  file(STRINGS ${base}.args args)
else()
  set(args --seed 12345 {script})
endif()
list(TRANSFORM args REPLACE "^{script}$" "${file}")

read_expected(out "" expected_out)
read_expected(err "" expected_err)
read_expected(status "0" expected_status)
string(STRIP "${expected_status}" expected_status)

execute_process(COMMAND ${NORV} ${args}
  WORKING_DIRECTORY ${dir}
  INPUT_FILE ${SCRIPT}
  OUTPUT_VARIABLE actual_out
  ERROR_VARIABLE actual_err
  RESULT_VARIABLE actual_status)

# Splits off the first line of `text` (without its line feed) into `line` and the rest into
# `rest`; `more` is false when the text had no line feed left.
function(split_line text line rest more)
  string(FIND "${text}" "\n" at)
  if(at EQUAL -1)
    set(${line} "${text}" PARENT_SCOPE)
    set(${rest} "" PARENT_SCOPE)
    set(${more} FALSE PARENT_SCOPE)
  else()
    string(SUBSTRING "${text}" 0 ${at} first)
    math(EXPR after "${at} + 1")
    string(SUBSTRING "${text}" ${after} -1 remainder)
    set(${line} "${first}" PARENT_SCOPE)
    set(${rest} "${remainder}" PARENT_SCOPE)
    set(${more} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Shows where two texts part: the first differing line, then both texts in full.
function(report_mismatch what expected actual)
  set(rest_e "${expected}")
  set(rest_a "${actual}")
  set(number 0)
  set(more_e TRUE)
  set(more_a TRUE)
  set(e "")
  set(a "")
  while(e STREQUAL a AND (more_e OR more_a))
    math(EXPR number "${number} + 1")
    set(e "<end of text>")
    set(a "<end of text>")
    if(more_e)
      split_line("${rest_e}" e rest_e more_e)
    endif()
    if(more_a)
      split_line("${rest_a}" a rest_a more_a)
    endif()
  endwhile()
  message("${what} differs at line ${number}:\n  expected: [${e}]\n  actual:   [${a}]\n"
          "---- expected ${what} ----\n${expected}\n---- actual ${what} ----\n${actual}\n----")
endfunction()

set(failed FALSE)
if(NOT actual_out STREQUAL expected_out)
  report_mismatch("standard output" "${expected_out}" "${actual_out}")
  set(failed TRUE)
endif()
if(NOT actual_err STREQUAL expected_err)
  report_mismatch("standard error" "${expected_err}" "${actual_err}")
  set(failed TRUE)
endif()
if(NOT actual_status STREQUAL expected_status)
  message("exit status: expected ${expected_status}, actual ${actual_status}")
  set(failed TRUE)
endif()
if(failed)
  message(FATAL_ERROR "${SCRIPT}: output does not match")
endif()
