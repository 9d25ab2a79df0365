# Controller manager: children, routing, controller rows, board tables and the
# panel-database upload on a project copied from the template; the download
# steps of a controller and of the whole project through the UDP link to the
# fake controller.
zyn_test(tst_ctrlmanager SOURCES tst_ctrlmanager.h tst_ctrlmanager.cpp tst_ctrlmanager_rows.cpp
    tst_ctrlmanager_download.cpp tst_ctrlmanager_upload.cpp LIBS configtool_managers)
zyn_test(tst_ctrldownload SOURCES tst_ctrldownload.cpp
    LIBS configtool_managers configtool_comm zyn_fake_controller)
