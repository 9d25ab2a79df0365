# Runs every bench given in BENCHES (separated by "|") with --quick and fails
# when one exits non-zero, naming each that did.
string(REPLACE "|" ";" benches "${BENCHES}")
set(failed "")
foreach(bench IN LISTS benches)
    get_filename_component(name "${bench}" NAME)
    string(TIMESTAMP started "%s")
    execute_process(COMMAND "${bench}" --quick
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 300)
    string(TIMESTAMP ended "%s")
    math(EXPR seconds "${ended} - ${started}")
    message("== ${name} --quick: exit ${result}, ${seconds} s\n${output}${errors}")
    if(NOT result EQUAL 0)
        list(APPEND failed "${name}")
    endif()
endforeach()
if(NOT failed STREQUAL "")
    message(FATAL_ERROR "benches whose checks failed: ${failed}")
endif()
