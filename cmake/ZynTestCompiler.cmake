# Test code compiled by clang in the GCC build.  A test's own code is
# compiled for a quick build (ZYN_TEST_CODE_OPTIONS), and there clang is the
# quicker compiler by far: GCC instantiates again, in every test, each
# template its precompiled QtTest header uses (three quarters of a second a
# test before its own first line), while clang instantiates them once, in
# the header (-fpch-instantiate-templates), and reads from it only what a
# test uses.  A test compiles in about half of GCC's time.  The libraries,
# programs and benches the tests link stay GCC's: what the tests prove is
# the code a site runs.  Both compilers follow the same C++ ABI and take the
# same standard library, so their objects link together.
#
# zyn_test_compiler(target) has target compiled by clang; where clang is
# missing (or with -DZYN_TEST_CLANG=OFF) it does nothing.
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/ZynCMakeHelpers.cmake")

set(zyn_test_clang_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    find_program(ZYN_TEST_COMPILER NAMES clang++ DOC "The compiler of the tests' own code")
    if(ZYN_TEST_COMPILER)
        execute_process(COMMAND "${ZYN_TEST_COMPILER}" -dumpversion
            OUTPUT_VARIABLE zyn_test_compiler_version OUTPUT_STRIP_TRAILING_WHITESPACE)
        # Templates instantiated in the precompiled header since clang 11.
        if(zyn_test_compiler_version VERSION_GREATER_EQUAL 11)
            set(zyn_test_clang_default ON)
        endif()
    endif()
endif()
option(ZYN_TEST_CLANG "Compile the tests' own code with clang" ${zyn_test_clang_default})
if(NOT zyn_test_clang_default)
    set(ZYN_TEST_CLANG OFF)
endif()

if(ZYN_TEST_CLANG)
    # The launcher runs clang in place of the compiler it is handed ($1),
    # through the build's own launcher (ccache).  A precompiled header is made
    # with its templates instantiated and without a time stamp (which ccache
    # could not cache); the one of the build before is removed first, as
    # clang would otherwise read it as the start of the new one.
    string(REPLACE ";" "\" \"" launcher "${CMAKE_CXX_COMPILER_LAUNCHER}")
    if(launcher)
        set(launcher "\"${launcher}\" ")
    endif()
    set(script "#!/bin/sh
# Made by cmake/ZynTestCompiler.cmake: compiles test code with
# ${ZYN_TEST_COMPILER} in place of the compiler it is handed.
shift
output=
header=no
previous=
for arg do
    [ \"\$previous\" = -o ] && output=\"\$arg\"
    [ \"\$arg\" = c++-header ] && header=yes
    previous=\"\$arg\"
done
if [ \$header = yes ]; then
    rm -f \"\$output\"
    set -- \"\$@\" -fpch-instantiate-templates -Xclang -fno-pch-timestamp
fi
exec ${launcher}\"${ZYN_TEST_COMPILER}\" \"\$@\"
")
    set(ZYN_TEST_COMPILER_LAUNCHER "${CMAKE_BINARY_DIR}/zyn-test-cxx")
    zyn_write_script("${ZYN_TEST_COMPILER_LAUNCHER}" "${script}")
endif()

function(zyn_test_compiler target)
    if(ZYN_TEST_CLANG)
        set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${ZYN_TEST_COMPILER_LAUNCHER}")
        # QSKIP's reason is its only argument before an empty "...", which
        # clang's -Wpedantic warns of at every QSKIP; GCC's does not.
        target_compile_options(${target} PRIVATE -Wno-gnu-zero-variadic-macro-arguments)
    endif()
endfunction()
