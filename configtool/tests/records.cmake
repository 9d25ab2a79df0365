# Records, queries, curves and export: the chart's limits and painter, and the
# real-time curve window.
zyn_test(tst_chartxyscale SOURCES tst_chartxyscale.cpp LIBS configtool_records)
zyn_test(tst_chartxyrender SOURCES tst_chartxyrender.cpp LIBS configtool_records)
zyn_test(tst_realcurve SOURCES tst_realcurve.cpp LIBS configtool_records)
