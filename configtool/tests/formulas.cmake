# Linkage formulas: values and the fixed-width evaluator, the code text and
# readable text, the store on a project copied from the template, and
# received formulas through the UDP link from the fake controller.
zyn_test(tst_formulavalues SOURCES tst_formulavalues.cpp LIBS configtool_formulas)
zyn_test(tst_formulatext SOURCES tst_formulatext.cpp LIBS configtool_formulas)
zyn_test(tst_formulastore SOURCES tst_formulastore.cpp LIBS configtool_formulas)
zyn_test(tst_formulaupload SOURCES tst_formulaupload.cpp
    LIBS configtool_formulas configtool_comm zyn_fake_controller)
