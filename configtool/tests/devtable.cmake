# The device table of a loop: option words from the property texts.
zyn_test(tst_deviceoptionwords SOURCES tst_deviceoptionwords.cpp LIBS configtool_managers)
