# Panel counts of a controller's panel groups against a project copied from
# the template (hand-key panels written by their real manager), and the
# editors of a multi-line panel's outputs and of the dirtiness column.
zyn_test(tst_panelnumbers SOURCES tst_panelnumbers.cpp LIBS configtool_loops configtool_handkeys)
zyn_test(tst_paneloutputeditors SOURCES tst_paneloutputeditors.cpp LIBS configtool_loops)
