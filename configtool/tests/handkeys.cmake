# Hand-key panels: the key and LED records of a panel and the panel manager
# on a project copied from the template, its upload and clear download
# through the UDP link to the fake controller, and the panel editors.
zyn_test(tst_handkeypanel SOURCES tst_handkeypanel.cpp HandKeyTestProject.h ZoneTestProject.h
    LIBS configtool_handkeys)
zyn_test(tst_managerhandkey SOURCES tst_managerhandkey.cpp HandKeyTestProject.h ZoneTestProject.h FormulaNotation.h
    LIBS configtool_handkeys configtool_formulas configtool_comm zyn_fake_controller)
zyn_test(tst_handkeyeditor SOURCES tst_handkeyeditor.cpp HandKeyTestProject.h ZoneTestProject.h
    LIBS configtool_handkeys configtool_comm zyn_fake_controller)
