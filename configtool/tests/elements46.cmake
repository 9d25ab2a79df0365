# The element editors of the formula window offscreen on a project copied
# from the template: device elements with their checks and write-back, panel
# keys and LEDs, timers, button numbers, NAC outputs and the element
# parameter dialog.
zyn_test(tst_deviceelementeditor SOURCES tst_deviceelementeditor.cpp LIBS configtool_formulas)
zyn_test(tst_elementeditors SOURCES tst_elementeditors.cpp LIBS configtool_formulas configtool_handkeys)
