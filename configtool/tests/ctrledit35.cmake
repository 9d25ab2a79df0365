# A controller's number and name (edit dialog) on a template project.
zyn_test(tst_ctrleditdialog SOURCES tst_ctrleditdialog.cpp ZoneTestProject.h LIBS configtool_managers)
# A controller's start-up picture: stored, refused, and sent through the UDP
# link to the fake controller.
zyn_test(tst_ctrlbackground SOURCES tst_ctrlbackground.cpp LIBS configtool_managers configtool_comm zyn_fake_controller)
