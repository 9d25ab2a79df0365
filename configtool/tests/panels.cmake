# Direct-control (multi-line) panels: outputs added and removed with their
# panels, edits with the delayed save and undo, and their download and upload
# through the UDP link to the fake controller.
zyn_test(tst_managerpanelmulti SOURCES tst_managerpanelmulti.cpp ZoneTestProject.h ManagerUdpLink.h
    LIBS configtool_zones configtool_comm zyn_fake_controller)
# Display panels: keys added and removed with their panels through the count
# combo, edits with the delayed save and undo, and their download and upload
# through the UDP link to the fake controller.
zyn_test(tst_managerdisplay SOURCES tst_managerdisplay.cpp ZoneTestProject.h ManagerUdpLink.h
    LIBS configtool_zones configtool_loops configtool_comm zyn_fake_controller)
