# Formula editor commands offscreen on a project copied from the template:
# new, modify, save, cancel, back and delete with the step rules and the
# formula limit; copying formulas from zone to zone and the query by device.
zyn_test(tst_formulacommands SOURCES tst_formulacommands.cpp LIBS configtool_formulas)
zyn_test(tst_formulacopyquery SOURCES tst_formulacopyquery.cpp LIBS configtool_formulas)
