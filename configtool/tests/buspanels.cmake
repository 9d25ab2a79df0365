# Bus control panels of the KorSeries: keys, range checks, undo, delayed
# save and uploads through the UDP link to the fake controller.
zyn_test(tst_buscontrolpanel SOURCES tst_buscontrolpanel.cpp ZoneTestProject.h
    LIBS configtool_handkeys configtool_comm zyn_fake_controller)
