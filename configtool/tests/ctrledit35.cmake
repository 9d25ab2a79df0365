# A controller's number and name (edit dialog) on a template project.
zyn_test(tst_ctrleditdialog SOURCES tst_ctrleditdialog.cpp ZoneTestProject.h LIBS configtool_managers)
# A controller's start-up picture: stored, refused, and sent through the UDP
# link to the fake controller.
zyn_test(tst_ctrlbackground SOURCES tst_ctrlbackground.cpp LIBS configtool_managers configtool_comm zyn_fake_controller)
# The controller board view on a controller manager's tables.
zyn_test(tst_ctrlboardview SOURCES tst_ctrlboardview.cpp ZoneTestProject.h LIBS configtool_shell)
# The main window's board view, edit dialog and start-up picture against the
# fake controller on the UDP link's fixed ports.
zyn_test(tst_ctrlwindow SOURCES tst_ctrlwindow.cpp WindowTestProject.h LIBS configtool_shell zyn_fake_controller
    PORTS 8090 8091 8092 8093 7758 7759)
