# Table-editing helpers: the delegates against a table view over a project
# copied from the template, the block-edit dialog, the symbol and selection
# models and the tile combo box.
zyn_test(tst_editdelegates SOURCES tst_editdelegates.cpp LIBS configtool_editing configtool_project)
zyn_test(tst_editmodels SOURCES tst_editmodels.cpp LIBS configtool_editing configtool_project)
zyn_test(tst_listdefine SOURCES tst_listdefine.cpp LIBS configtool_editing)
zyn_test(tst_addcntdialog SOURCES tst_addcntdialog.cpp LIBS configtool_tree)
zyn_test(tst_treemenus SOURCES tst_treemenus.cpp LIBS configtool_tree)
zyn_test(tst_comboboxex SOURCES tst_comboboxex.cpp LIBS configtool_editing)
zyn_test(tst_sparedelegates SOURCES tst_sparedelegates.cpp LIBS configtool_editing)
