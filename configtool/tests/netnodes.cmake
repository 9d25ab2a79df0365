# Network nodes: the node rows of a controller's network cards, their grid,
# edits with the delayed save and undo, and their download and upload through
# the UDP link to the fake controller.
zyn_test(tst_managernetnode SOURCES tst_managernetnode.cpp ZoneTestProject.h ManagerUdpLink.h
    LIBS configtool_zones configtool_comm zyn_fake_controller)
zyn_test(tst_netnodeview SOURCES tst_netnodeview.cpp ZoneTestProject.h LIBS configtool_zones)
