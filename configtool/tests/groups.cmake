# Controller groups: the group texts and records 114, the group list and the
# group editor on a project copied from the template, and a controller's group
# download through the UDP link to the fake controller.
zyn_test(tst_groupdialogs SOURCES tst_groupdialogs.cpp ZoneTestProject.h LIBS configtool_zones)
zyn_test(tst_groupdownload SOURCES tst_groupdownload.cpp ZoneTestProject.h
    LIBS configtool_zones configtool_comm zyn_fake_controller)
