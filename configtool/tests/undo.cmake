# Edits taken back with 撤销 in the main window, checked in the database.
zyn_test(tst_cfgundojourneys SOURCES tst_cfgundojourneys.cpp WindowTestProject.h WindowJourney.h
    LIBS configtool_shell zyn_fake_controller PORTS 8090 8091 8092 8093 7758 7759)
