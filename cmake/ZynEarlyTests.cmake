# Tests that spend nearly all their time waiting (on a window's questions,
# a simulated controller's answers, an X server's events) start before the
# rest of the build: test.sh builds them first, runs them in the background
# while the compiler has the processor, and runs the others once all is
# built.  A walk of the configuration tool's commands takes about four
# minutes of which its processes use a tenth; run after the build, it was
# the last test to end.  The window's transfers to and from the controller
# simulator, which answers at a controller's pace, and the simulator's own
# test use a tenth to a fifth of their minute or so; so do the undo, save
# question and panel upload journeys.  The list names test programs
# (zyn_test): each entry of one in parts starts early.
#
# The early tests and the others run in two CTest runs, which do not see
# each other's resource locks: tests start early only where each test on
# fixed ports has a network of its own (cmake/ZynBuild.cmake).
include_guard(GLOBAL)

set(ZYN_EARLY_TESTS
    tst_cfgcommandwalk
    tst_cfgsimdownload
    tst_cfgsimupload
    tst_cfgselectiontransfer
    tst_cfgundojourneys
    tst_cfgsavequestion
    tst_cfgpanelupload
    tst_controllersim)

# zyn_early_test(name entries...): the test program's entries carry the
# label "early" when it starts early.
function(zyn_early_test name)
    if(NOT ZYN_TESTS_IN_OWN_NETWORK OR NOT name IN_LIST ZYN_EARLY_TESTS)
        return()
    endif()
    set_tests_properties(${ARGN} PROPERTIES LABELS early)
    set_property(GLOBAL APPEND PROPERTY ZYN_EARLY_TARGETS ${name})
    set_property(GLOBAL APPEND PROPERTY ZYN_EARLY_DIRS "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# zyn_write_early_tests(): early_tests.txt in the build folder lists the
# programs to build first, early_test_dirs.txt the folders whose CTest run
# of the label "early" runs them.  Called once every test is added.
function(zyn_write_early_tests)
    get_property(targets GLOBAL PROPERTY ZYN_EARLY_TARGETS)
    get_property(dirs GLOBAL PROPERTY ZYN_EARLY_DIRS)
    list(REMOVE_DUPLICATES dirs)
    string(REPLACE ";" "\n" targets "${targets}")
    string(REPLACE ";" "\n" dirs "${dirs}")
    file(WRITE "${CMAKE_BINARY_DIR}/early_tests.txt" "${targets}\n")
    file(WRITE "${CMAKE_BINARY_DIR}/early_test_dirs.txt" "${dirs}\n")
endfunction()
