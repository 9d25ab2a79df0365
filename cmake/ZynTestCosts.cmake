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
# Measured with the whole suite on two cores, six tests at a time
# (2026-12-17; the longest measured again on 2026-12-18); a test split
# into parts (zyn_test PARTS) has a figure for each part.
set(ZYN_TEST_COSTS
    bench_quick 1000
    tst_cfgcommandwalk_kor_yes 250
    tst_cfgcommandwalk_kor_no 250
    tst_cfgcommandwalk_orvx_yes 180
    tst_cfgcommandwalk_orvx_no 180
    tst_controllerorderlap 55
    tst_clienthistory 59
    tst_cfgselectiontransfer_orvx 63
    tst_orderexhaustive_short 30
    tst_orderexhaustive_rest 55
    tst_screentruth 103
    tst_cfgsimdownload_orvxrows 74
    tst_cfgsimupload 74
    tst_currentstate 59
    tst_clientplace 135
    tst_controllersim 54
    tst_controllerorderserverrestarts 73
    tst_outsiders 47
    tst_ordermodel_seed1 45
    tst_alarmpath 43
    tst_remoteports 41
    tst_cfgundojourneys 38
    tst_orderrestarts 36
    tst_cfgloopedits 34
    tst_cfgorvxrooms_cards 33
    tst_cfgsimdownload_orvx 40
    tst_controllerorderrestarts 59
    tst_clientflood 32
    tst_stationanswers 30
    tst_cfgorvxrooms_rooms 29
    tst_guessing_stations 29
    tst_ordermodel_seed4 27
    tst_guessing_slips 67
    tst_comm_udplink 23
    tst_cfgsavequestion_kor 23
    tst_sitekor 22
    tst_orderacrossrestart 48
    tst_cfgsimdownload_kor 20
    tst_controllerorder 18
    tst_cfgsavequestion_orvx 20
    tst_cfgpanelupload 20
    tst_guessing_account 19
    tst_ordermodel_seed5 17
    tst_cfgkorrooms 16
    tst_outsiderfloods 16
    tst_controllersim_download 14
    tst_cfgwindowtransfer 13
    tst_remotequery 13
    tst_cfgviewjourneys 10
    tst_clientconnection 10
    tst_zonescene 10
    tst_siteorvx 10
    tst_controllernetwork 9
    tst_ordermodel_doubt 9
    tst_serverwindow 8
    tst_programoutput 8)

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
