# cmake -DTEST=<executable> -DLISTED=<file> -P ZynTestParts.cmake
# Fails when a test function or row of a Qt Test executable split into parts
# (zyn_test PARTS) is in none of them: LISTED holds what the parts run, a
# function or function:row a line.
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND "${TEST}" -datatags
    OUTPUT_VARIABLE cases ERROR_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST} -datatags ended with ${result}")
endif()
file(STRINGS "${LISTED}" listed ENCODING UTF-8)
string(REPLACE "\n" ";" cases "${cases}")
set(missing)
foreach(case IN LISTS cases)
    if(NOT case MATCHES "^[^ ]+ ([^ ]+)( (.*))?$")
        continue()
    endif()
    set(function "${CMAKE_MATCH_1}")
    set(row "${CMAKE_MATCH_3}")
    if(function IN_LIST listed OR (row AND "${function}:${row}" IN_LIST listed))
        continue()
    endif()
    list(APPEND missing "${function}:${row}")
endforeach()
if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "run by no part of the test:\n  ${missing}")
endif()
