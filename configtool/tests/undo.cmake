# Edits taken back with 撤销 in the main window, checked in the database.
zyn_test(tst_cfgundojourneys SOURCES tst_cfgundojourneys.cpp WindowTestProject.h WindowJourney.h
    LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
# Panel uploads in the main window from the fake controller, the notice read
# with the table and the database.
zyn_test(tst_cfgpanelupload SOURCES tst_cfgpanelupload.cpp WindowTestProject.h WindowJourney.h BoxAnswers.h
    LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
