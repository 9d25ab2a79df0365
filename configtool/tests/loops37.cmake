# Panel counts of a controller's panel groups against a project copied from
# the template (hand-key panels written by their real manager), and the
# editors of a multi-line panel's outputs; the dirtiness bars of a loop's
# device table, checked on an offscreen grab.
zyn_test(tst_panelnumbers SOURCES tst_panelnumbers.cpp LIBS configtool_loops configtool_handkeys)
zyn_test(tst_paneloutputeditors SOURCES tst_paneloutputeditors.cpp LIBS configtool_loops)
zyn_test(tst_dirtinessbar SOURCES tst_dirtinessbar.cpp LIBS configtool_loops)
