# The tests that take longest, with their seconds on two cores, so that CTest
# starts them first.  CTest runs the costliest tests first once it has timed
# a run of its own (Testing/Temporary/CTestCostData.txt), but a fresh build
# has none and would start them in the order they were added: the long
# journeys and drills would then come last and leave the other cores idle
# while they finish.  The figures only order the tests: a rough value is
# enough, and a test missing here starts after these.
include_guard(GLOBAL)

# Where the tests on fixed ports share one network (cmake/ZynBuild.cmake),
# bench_quick holds every port lock, so it goes first, while all are free,
# with the tests that hold none beside it; waiting for both chains of port
# holders to pause at once, it would run last and alone.
set(ZYN_TEST_COSTS
    bench_quick 1000
    tst_screentruth 70
    tst_cfgsimdownload 79
    tst_currentstate 44
    tst_cfgorvxrooms 40
    tst_remoteports 39
    tst_controllersim 39
    tst_alarmpath 39
    tst_outsiders 37
    tst_cfgundojourneys 32
    tst_clientflood 31
    tst_guessing 29
    tst_cfgloopedits 23
    tst_cfgsavequestion 22
    tst_sitekor 21
    tst_comm_udplink 20
    tst_controllersim_download 14
    tst_remotequery 13
    tst_cfgkorrooms 12
    tst_siteorvx 11
    tst_zonescene 11)

# zyn_test_cost(name): gives the test its COST from the list above.
function(zyn_test_cost name)
    list(FIND ZYN_TEST_COSTS ${name} index)
    if(index EQUAL -1)
        return()
    endif()
    math(EXPR index "${index} + 1")
    list(GET ZYN_TEST_COSTS ${index} seconds)
    set_tests_properties(${name} PROPERTIES COST ${seconds})
endfunction()
