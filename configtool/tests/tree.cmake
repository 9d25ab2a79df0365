zyn_test(tst_treemodel SOURCES tst_treemodel.cpp LIBS configtool_tree)
zyn_test(tst_treeview SOURCES tst_treeview.cpp LIBS configtool_tree)
