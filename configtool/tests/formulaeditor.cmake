# The formula editor window offscreen on a project copied from the template:
# list, counts, palettes and browsing; downloads, clearing and uploads through
# the controller manager and the UDP link to the fake controller.
zyn_test(tst_formulaeditor SOURCES tst_formulaeditor.h tst_formulaeditor.cpp tst_formulaeditor_transfers.cpp
    tst_formulaeditor_kept.cpp
    LIBS configtool_formulas configtool_comm zyn_fake_controller)
