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
# Measured with the whole suite on two cores, four tests at a time
# (2026-12-16); a test split into parts (zyn_test PARTS) has a figure for
# each part.
set(ZYN_TEST_COSTS
    bench_quick 1000
    tst_controllerorder 95
    tst_screentruth 73
    tst_outsiders 73
    tst_currentstate 60
    tst_clientplace 55
    tst_remoteports 55
    tst_controllersim 53
    tst_cfgorvxrooms_cards 51
    tst_cfgloopedits 50
    tst_alarmpath 49
    tst_stationanswers 45
    tst_cfgorvxrooms_rooms 48
    tst_cfgundojourneys 45
    tst_orderrestarts 40
    tst_guessing_stations 38
    tst_clientflood 36
    tst_guessing_account 36
    tst_guessing_slips 36
    tst_cfgsavequestion_kor 28
    tst_cfgsavequestion_orvx 27
    tst_cfgsimdownload_orvxrows 80
    tst_cfgsimupload 72
    tst_cfgsimdownload_orvx 35
    tst_cfgkorrooms 23
    tst_sitekor 22
    tst_comm_udplink 21
    tst_cfgwindowtransfer 20
    tst_ordermodel_seed1 18
    tst_cfgwindowwiring 18
    tst_cfgzonecount 17
    tst_cfgsimdownload_kor 25
    tst_orderacrossrestart 16
    tst_cfgexitsave 14
    tst_cfgmainwindow 16
    tst_siteorvx 15
    tst_cfgviewjourneys 15
    tst_controllersim_download 14
    tst_remotequery 14
    tst_cfgjourneys 12
    tst_panelimport 11
    tst_zonescene 11
    tst_outsiderfloods 9
    tst_formulaeditor 9
    tst_serverending 9
    tst_ordermodel_seed4 9
    tst_ordermodel_seed5 8)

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
