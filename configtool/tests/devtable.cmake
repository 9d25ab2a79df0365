# The device table of a loop: option words from the property texts.
zyn_test(tst_deviceoptionwords SOURCES tst_deviceoptionwords.cpp LIBS configtool_managers)
# The device table, its edits, undo and uploads on a project from the template.
zyn_test(tst_devicetable SOURCES tst_devicetable.cpp
    LIBS configtool_managers configtool_comm zyn_fake_controller)
