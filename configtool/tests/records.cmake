# Records, queries, curves and export: the chart's limits and painter, and the
# real-time curve window.
zyn_test(tst_chartxyscale SOURCES tst_chartxyscale.cpp LIBS configtool_records)
zyn_test(tst_chartxyrender SOURCES tst_chartxyrender.cpp LIBS configtool_records)
zyn_test(tst_realcurve SOURCES tst_realcurve.cpp LIBS configtool_records)
# The .xlsx workbook writer and the project and record exports.
zyn_test(tst_writetoexcel SOURCES tst_writetoexcel.cpp LIBS configtool_records Qt5::Sql)
zyn_test(tst_recorddelegates SOURCES tst_recorddelegates.cpp LIBS configtool_records)
# The record query windows of both series, with records arriving over the
# UDP link from the fake controller.
zyn_test(tst_recordquery SOURCES tst_recordquery.cpp
    LIBS configtool_records configtool_comm zyn_fake_controller Qt5::Sql)
