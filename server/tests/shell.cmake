# Tests of the server window library: account file, controller table,
# dialogs and the window itself.
if(TARGET server_shell)
    zyn_test(tst_accountfile SOURCES tst_accountfile.cpp LIBS server_shell)
    zyn_test(tst_controllertable SOURCES tst_controllertable.cpp LIBS server_shell)
    zyn_test(tst_serversettings SOURCES tst_serversettings.cpp LIBS server_shell)
endif()
if(TARGET server_shell)
    zyn_test(tst_serverwindow SOURCES tst_serverwindow.cpp
        LIBS server_shell zyn_fake_monitor_client zyn_fake_server_controller)
endif()
if(TARGET server_shell)
    zyn_test(tst_serverprogram SOURCES tst_serverprogram.cpp LIBS zyn_shared
        PORTS 21534 2009 2000 5999
        PROGRAMS ZynServer)
endif()
if(TARGET server_shell)
    zyn_test(tst_controllerdialog SOURCES tst_controllerdialog.cpp
        LIBS server_shell server_link_test_support zyn_fake_server_controller)
endif()
if(TARGET server_shell)
    zyn_test(tst_controllerlist SOURCES tst_controllerlist.cpp CWindowUnderTest.h
        LIBS server_shell zyn_fake_server_controller)
endif()
if(TARGET server_shell)
    zyn_test(tst_stoppedcontroller SOURCES tst_stoppedcontroller.cpp CWindowUnderTest.h
        LIBS server_shell zyn_fake_monitor_client zyn_fake_server_controller)
endif()
if(TARGET server_shell)
    zyn_test(tst_catalogueless SOURCES tst_catalogueless.cpp CWindowUnderTest.h
        LIBS server_shell zyn_fake_monitor_client zyn_fake_server_controller)
endif()
if(TARGET server_shell)
    zyn_test(tst_logwriter SOURCES tst_logwriter.cpp CWindowUnderTest.h
        LIBS server_shell zyn_fake_monitor_client zyn_fake_server_controller)
endif()
