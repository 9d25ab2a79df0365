zyn_test(tst_configtoollog SOURCES tst_configtoollog.cpp LIBS configtool_shell)
zyn_test(tst_cfgmainwindow SOURCES tst_cfgmainwindow.cpp LIBS configtool_shell PORTS 8091 8092 8093)
zyn_test(tst_projectdialogs SOURCES tst_projectdialogs.cpp LIBS configtool_shell)
zyn_test(tst_cfghelpassistant SOURCES tst_cfghelpassistant.cpp LIBS configtool_shell)
zyn_test(tst_shelldialogs SOURCES tst_shelldialogs.cpp LIBS configtool_shell)
zyn_test(tst_cfgprogram SOURCES tst_cfgprogram.cpp LIBS configtool_project
    PROGRAMS NZynCfg PORTS 21534 8091 8092 8093)
zyn_test(tst_cfgwindowwiring SOURCES tst_cfgwindowwiring.cpp WindowTestProject.h LIBS configtool_shell zyn_fake_controller
    PORTS 8090 8091 8092 8093 7758 7759)
zyn_test(tst_cfgwindowtransfer SOURCES tst_cfgwindowtransfer.cpp WindowTestProject.h WindowJourney.h BoxAnswers.h LIBS configtool_shell zyn_fake_controller
    PORTS 8090 8091 8092 8093 7758 7759)
zyn_test(tst_cfgzoneupload SOURCES tst_cfgzoneupload.cpp WindowTestProject.h WindowJourney.h BoxAnswers.h
    LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# The tree's non-blocking dialogs on an X server of the test's own, without a
# window manager (its main starts itself under xvfb-run).
zyn_test(tst_cfgtreedialogkeys SOURCES tst_cfgtreedialogkeys.cpp OwnXServerMain.h WindowTestProject.h WindowJourney.h
    LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
zyn_test(tst_cfgjourneys SOURCES tst_cfgjourneys.cpp WindowTestProject.h WindowJourney.h NewProjectJourney.h LIBS configtool_shell zyn_fake_controller
    PORTS 8090 8091 8092 8093 7758 7759)
zyn_test(tst_resourcepaths SOURCES tst_resourcepaths.cpp ../resources/configtool.qrc LIBS configtool_shell
    PORTS 8091 8092 8093)
zyn_test(tst_cfgviewjourneys SOURCES tst_cfgviewjourneys.cpp WindowTestProject.h WindowJourney.h
    LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# The configuration tool's rooms besides the loops, in the real window, their
# message boxes answered by clicking: hand-key panels, zones, network cards,
# the key fill, the export and the formula query.
# About 80 s alone, most of it waiting on the window: two halves of about
# 40 s run side by side; a loaded two-core machine needs more than the default.
set(tst_cfgorvxrooms_cards loopCardSetToNoneKeepsItsDevices loweringThePanelCountAsksBeforeDeletingDefinitions
    typedZoneLocalNumberIsTheNumberTyped loopCardTakenOutLeavesTheNetworkNodeOfItsNumber)
set(tst_cfgorvxrooms_rooms handKeyEditorRefusesAZoneTheProjectLacks networkNodeRowsBelongToTheirController
    newPanelsOpenTheirLeds removingTheNetworkCardTakesItsNode projectDownloadSendsWhatTheControllerDownloadSends
    undoTakesBackEveryColumnOfANetworkNode exportWritesWhatTheTableShows handKeyAndFormulaWindowsReadChinese
    ledEditorOpensOnOneClick ledEditorClosesOnEscape typeCatalogueAndZoneTableReadChinese
    undoIsNotOfferedOnTheHandKeyPanel)
zyn_test(tst_cfgorvxrooms PARTS cards rooms SOURCES tst_cfgorvxrooms.cpp WindowTestProject.h WindowJourney.h NewProjectJourney.h
    BoxAnswers.h LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759 TIMEOUT 240)
zyn_test(tst_cfgkorrooms SOURCES tst_cfgkorrooms.cpp WindowTestProject.h WindowJourney.h BoxAnswers.h
    LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
zyn_test(tst_cfgdownloadwindow SOURCES tst_cfgdownloadwindow.cpp ZoneCountJourney.h WindowTestProject.h WindowJourney.h BoxAnswers.h
    LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# The zone count set from the zones node's menu, every way the dialog is left.
zyn_test(tst_cfgzonecount SOURCES tst_cfgzonecount.cpp ZoneCountJourney.h WindowTestProject.h WindowJourney.h NewProjectJourney.h
    BoxAnswers.h LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# Downloads from the window to the controller simulator program: the
# KorSeries cases, the Orvx ones and the Orvx single rows and networks run
# as three entries.
set(tst_cfgsimdownload_kor aControllerTakesOnlyItsOwnDownload
    theProjectDownloadLeavesWhatTheControllerDownloadLeaves
    "aZoneCountBelowAUsedZone:kor, 是" "aZoneCountBelowAUsedZone:kor, 否" aDownloadThenAnUploadGivesItBack:kor
    aRoundTripLeavesDatabaseAndControllerEqual:kor)
set(tst_cfgsimdownload_orvx
    "aZoneCountBelowAUsedZone:orvx, 是" "aZoneCountBelowAUsedZone:orvx, 否" aDownloadThenAnUploadGivesItBack:orvx
    aRoundTripLeavesDatabaseAndControllerEqual:orvx aControllerHeldUpForAMomentTakesTheWholeDownload)
set(tst_cfgsimdownload_orvxrows uploadingOneSelectedRowGivesItBack everyControllerGetsTheSameZones)
zyn_test(tst_cfgsimdownload PARTS kor orvx orvxrows SOURCES tst_cfgsimdownload.cpp SimulatorWindowFixture.cpp
    SimulatorWindowFixture.h ZoneCountJourney.h WindowTestProject.h WindowJourney.h BoxAnswers.h NewProjectJourney.h
    LIBS configtool_shell zyn_fake_controller
    # The Orvx simulator takes the controller port 9001 and speaks to the
    # server's 9002.
    PORTS 8090 8091 8092 8093 7758 7759 9001 9002 TIMEOUT 180)
add_dependencies(tst_cfgsimdownload zyn_controller_sim)
target_include_directories(tst_cfgsimdownload PRIVATE "${CMAKE_SOURCE_DIR}/testing/controllersim")
# Uploads from the controller simulator program: the closing notice comes
# with the rows as the controller gave them back.
zyn_test(tst_cfgsimupload SOURCES tst_cfgsimupload.cpp SimulatorWindowFixture.cpp SimulatorWindowFixture.h
    WindowTestProject.h WindowJourney.h
    NewProjectJourney.h BoxAnswers.h LIBS configtool_shell zyn_fake_controller
    PORTS 8090 8091 8092 8093 7758 7759 9001 9002 TIMEOUT 180)
add_dependencies(tst_cfgsimupload zyn_controller_sim)
target_include_directories(tst_cfgsimupload PRIVATE "${CMAKE_SOURCE_DIR}/testing/controllersim")
# The rows selected in a table, and those alone, downloaded to and uploaded
# from the controller simulator program, every shape of selection in both
# series: the KorSeries and the Orvx rows run as entries of their own.
set(tst_cfgselectiontransfer_kor)
set(tst_cfgselectiontransfer_orvx)
foreach(shape "one row" "a range by Shift+click" "rows apart by Ctrl+click" "two ranges by Shift and Ctrl"
        "a range by the keyboard" "the keyboard and Ctrl+click")
    foreach(series kor orvx)
        list(APPEND tst_cfgselectiontransfer_${series} "theSelectedRowsAloneGoBothWays:${series}, ${shape}")
    endforeach()
endforeach()
list(APPEND tst_cfgselectiontransfer_kor anUploadedEmptyAddressReadsEmpty:kor aDisplayTheControllerLacksIsLeftEmpty
    theSelectedKeysAloneGoBothWays theSelectedDisplaysAloneGoBothWays theSelectedZonesAloneGoBothWays:kor)
list(APPEND tst_cfgselectiontransfer_orvx anUploadedEmptyAddressReadsEmpty:orvx theSelectedZonesAloneGoBothWays:orvx)
zyn_test(tst_cfgselectiontransfer PARTS kor orvx SOURCES tst_cfgselectiontransfer.cpp SimulatorWindowFixture.cpp
    SimulatorWindowFixture.h WindowTestProject.h WindowJourney.h NewProjectJourney.h BoxAnswers.h
    LIBS configtool_shell zyn_fake_controller
    PORTS 8090 8091 8092 8093 7758 7759 9001 9002 TIMEOUT 300)
add_dependencies(tst_cfgselectiontransfer zyn_controller_sim)
target_include_directories(tst_cfgselectiontransfer PRIVATE "${CMAKE_SOURCE_DIR}/testing/controllersim")
# A loop's device description typed and the next loop opened at once.
zyn_test(tst_cfgloopedits SOURCES tst_cfgloopedits.cpp WindowTestProject.h WindowJourney.h NewProjectJourney.h
    BoxAnswers.h LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# The save question on every path out of an edited node, closing the project
# and saving a copy, at a person's pace: the Orvx project's loop rows beside
# the rest.
set(tst_cfgsavequestion_kor closingTheProjectAsks aCopySavedAsIsASave)
foreach(series kor orvx)
    foreach(way "directly" "through the controller node")
        foreach(when "before the quiet save" "after the quiet save")
            foreach(answer 是 否)
                list(APPEND tst_cfgsavequestion_${series} "leavingAnEditedLoopAsks:${series}, ${way}, ${when}, ${answer}")
            endforeach()
        endforeach()
    endforeach()
endforeach()
zyn_test(tst_cfgsavequestion PARTS kor orvx SOURCES tst_cfgsavequestion.cpp EditedLoopJourney.h WindowTestProject.h WindowJourney.h NewProjectJourney.h
    BoxAnswers.h LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# Leaving the program right after an edit, by the window's close button and
# by the exit command: the edit is asked about and ends where it was answered.
zyn_test(tst_cfgexitsave SOURCES tst_cfgexitsave.cpp EditedLoopJourney.h WindowTestProject.h WindowJourney.h
    NewProjectJourney.h BoxAnswers.h LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# A stop signal while the save question is on screen: a program of its own,
# the stop ends its event loops.
zyn_test(tst_cfgstopwhileasked SOURCES tst_cfgstopwhileasked.cpp EditedLoopJourney.h WindowTestProject.h
    WindowJourney.h NewProjectJourney.h LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# Leaving an edited node by the keys: the tree's arrows, and closing the
# project with the cell editor open.
zyn_test(tst_cfgleavingnode SOURCES tst_cfgleavingnode.cpp EditedLoopJourney.h WindowTestProject.h WindowJourney.h
    NewProjectJourney.h BoxAnswers.h LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# 探测器脏度 in the real window: the controller looked for first, the wait
# bounded as an upload's.
zyn_test(tst_cfgdirtinesswait SOURCES tst_cfgdirtinesswait.cpp WindowTestProject.h WindowJourney.h BoxAnswers.h
    LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# The notice that ends an upload from the controller simulator program: one
# for each transfer, a success told as information.
zyn_test(tst_cfgsimnotices SOURCES tst_cfgsimnotices.cpp SimulatorWindowFixture.cpp SimulatorWindowFixture.h
    WindowTestProject.h WindowJourney.h NewProjectJourney.h BoxAnswers.h LIBS configtool_shell zyn_fake_controller
    PORTS 8090 8091 8092 8093 7758 7759 9001 9002 TIMEOUT 180)
add_dependencies(tst_cfgsimnotices zyn_controller_sim)
target_include_directories(tst_cfgsimnotices PRIVATE "${CMAKE_SOURCE_DIR}/testing/controllersim")
# The 区内码 cell editor of an Orvx loop: a number is one device's in its zone.
zyn_test(tst_cfgzonelocal SOURCES tst_cfgzonelocal.cpp WindowTestProject.h WindowJourney.h NewProjectJourney.h
    BoxAnswers.h LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# The main window shown as the program shows it on an X server of the test's
# own, without a window manager (its main starts itself under xvfb-run).
zyn_test(tst_cfgwindownowm SOURCES tst_cfgwindownowm.cpp OwnXServerMain.h WindowTestProject.h WindowJourney.h
    LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# Every command of the tool bar and every entry of the tree's menus, in both
# series, each question answered each way, against the controller simulator
# program on an X server of the test's own (its main starts itself under
# xvfb-run).
# Each series and answer is a part of its own: a walk takes minutes.
foreach(series kor orvx)
    set(tst_cfgcommandwalk_${series}_yes "everyCommandLeavesTheWindowAlive:${series}, 是")
    set(tst_cfgcommandwalk_${series}_no "everyCommandLeavesTheWindowAlive:${series}, 否")
endforeach()
zyn_test(tst_cfgcommandwalk PARTS kor_yes kor_no orvx_yes orvx_no SOURCES tst_cfgcommandwalk.cpp OwnXServerMain.h SimulatorWindowFixture.cpp
    SimulatorWindowFixture.h WindowTestProject.h WindowJourney.h NewProjectJourney.h BoxAnswers.h
    LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759 9001 9002 TIMEOUT 1200)
add_dependencies(tst_cfgcommandwalk zyn_controller_sim)
target_include_directories(tst_cfgcommandwalk PRIVATE "${CMAKE_SOURCE_DIR}/testing/controllersim")
