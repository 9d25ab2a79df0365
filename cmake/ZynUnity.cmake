# Unity builds of the libraries and programs: their sources are compiled a
# batch at a time, one translation unit including several .cpp files, so the
# project headers, the inline Qt code and the debug information they share
# are compiled once a batch instead of once a file.  Test programs are one
# file each and gain nothing.
#
# A batch shares one scope: names a file keeps to itself (an anonymous
# namespace, a static function, a using-directive) meet those of the files
# before it in its batch.  A file whose own names clash with another file
# of its library is listed below and compiled alone, as is a file a
# program takes from two programs' libraries (the code-pattern fuzz target
# takes the client's matcher beside the server's), so that the batch it
# would sit in does not bring the other program's classes along.  ZYN_UNITY=OFF builds
# every file alone, as a check that each still compiles by itself.
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/ZynCMakeHelpers.cmake")

option(ZYN_UNITY "Compile the libraries and programs in batches of files" ON)
# Every batch pays again for what its files share (GCC instantiates the
# precompiled header's templates anew in each translation unit, and each
# unit optimises its own copies of the inline code it uses): batches of 16
# took a fifth less processor time than batches of 8.
set(ZYN_UNITY_BATCH_SIZE 16 CACHE STRING "Files per batch of a unity build")

# Paths below the source folder.
set(ZYN_UNITY_ALONE
    configtool/comm/CHttpCommandText.cpp
    configtool/comm/CUdpFileTransfer.cpp
    configtool/editing/bCheckDelegate.cpp
    configtool/formulas/CFormulaTables.cpp
    configtool/formulas/DlglinkParams.cpp
    configtool/formulas/QWidgetDefineElement.cpp
    configtool/formulas/QWidgetDefineKeyLed.cpp
    configtool/formulas/QWidgetQueryFormula.cpp
    configtool/handkeys/CManagerAlarmDisPlay.cpp
    configtool/handkeys/CManagerKorSeriesHandKey.cpp
    configtool/handkeys/QWidgetHandKeySetKorSeries.cpp
    configtool/managers/CFormulaFieldCheck.cpp
    configtool/managers/CManagerDeviceTable.cpp
    configtool/managers/CRowUndo.cpp
    configtool/tree/TreeView.cpp
    configtool/zones/CManagerDisplay.cpp
    configtool/zones/CManagerPanelMulti.cpp
    configtool/zones/CPanelManager.cpp
    monitor/model/ClientFunctions.cpp
    monitor/ui/CClientExit.cpp
    monitor/ui/COperatorCommands.cpp
    monitor/ui/CUserLogin.cpp
    monitor/ui/QProjectWidget.cpp
    monitor/ui/QSystemWidget.cpp
    monitor/ui/QTabEventWidget.cpp
    monitor/ui/QZoneGraphicsScene.cpp
    monitor/ui/QZoneGraphicsView.cpp
    monitor/ui/qdlgSetPanel.cpp
    server/links/CClient.cpp
    server/links/CClientProtocol.cpp
    server/links/COrvxMessageDecoder.cpp
    server/links/RemoteSearchThread.cpp
    server/shell/QWidgetMainControllers.cpp
    testing/controllersim/CSimulatorOptions.cpp)

# zyn_unity(target): target compiles in batches.
function(zyn_unity target)
    if(ZYN_UNITY)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZYN_UNITY_BATCH_SIZE})
    endif()
endfunction()

# zyn_unity_alone(dir): in every unity target of dir and the folders below
# it, the files listed above compile alone.  Called once every folder has
# added its sources.
function(zyn_unity_alone dir)
    zyn_compiled_targets_below("${dir}" targets)
    foreach(target ${targets})
        get_target_property(unity ${target} UNITY_BUILD)
        if(NOT unity)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        foreach(source ${sources})
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
            file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
            if(relative IN_LIST ZYN_UNITY_ALONE)
                set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
endfunction()
