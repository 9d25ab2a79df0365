# Controller communication: command texts, the UDP link against the fake
# controller, the connection-mode dialog, and the serial link against the fake
# serial controller on a pty.
zyn_test(tst_comm_texts SOURCES tst_comm_texts.cpp LIBS configtool_comm)
zyn_test(tst_comm_udplink SOURCES tst_comm_udplink.h tst_comm_udplink.cpp tst_comm_udplink_download.cpp
    tst_comm_udplink_upload.cpp LIBS configtool_comm zyn_fake_controller Qt5::Sql)
zyn_test(tst_comm_connmode SOURCES tst_comm_connmode.cpp LIBS configtool_comm)
zyn_test(tst_comm_udpports SOURCES tst_comm_udpports.cpp LIBS configtool_comm zyn_fake_controller
    PORTS 8090 8091 8092 8093 7758 7759)
zyn_test(tst_comm_serialframe SOURCES tst_comm_serialframe.cpp LIBS configtool_comm)
zyn_test(tst_comm_seriallink SOURCES tst_comm_seriallink.cpp LIBS configtool_comm zyn_fake_serial_controller)
zyn_test(tst_comm_http SOURCES tst_comm_http.cpp LIBS configtool_comm zyn_fake_http_controller)
zyn_test(tst_comm_portdialogs SOURCES tst_comm_portdialogs.cpp LIBS configtool_comm)
