# Bus control panels of the KorSeries: keys, range checks, undo, delayed
# save and uploads through the UDP link to the fake controller.
zyn_test(tst_buscontrolpanel SOURCES tst_buscontrolpanel.cpp PanelManagerFixture.h ManagerUploadLink.h
    ManagerUdpLink.h
    LIBS configtool_handkeys configtool_comm zyn_fake_controller)
# Fire display panels: zone ranges, their checks and undo, uploads through the
# UDP link to the fake controller and the download record.
zyn_test(tst_firedisplaypanel SOURCES tst_firedisplaypanel.cpp PanelManagerFixture.h ManagerUploadLink.h
    ManagerUdpLink.h
    LIBS configtool_handkeys configtool_comm zyn_fake_controller)
# The bus control key table: column editors, context menu and the fill commands.
zyn_test(tst_buscontrolview SOURCES tst_buscontrolview.cpp ZoneTestProject.h
    LIBS configtool_handkeys)
