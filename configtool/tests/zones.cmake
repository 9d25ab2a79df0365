# Zones: the texts of the zone table and download, the zone manager on a
# project copied from the template, its transfers through the UDP link to the
# fake controller, and the zone table view with the zone-count dialog
# (tst_zonetableview: the monitoring client already has a tst_zoneview).
zyn_test(tst_zonetexts SOURCES tst_zonetexts.cpp LIBS configtool_zones)
zyn_test(tst_managerzone SOURCES tst_managerzone.cpp ZoneTestProject.h LIBS configtool_zones)
zyn_test(tst_zonetransfer SOURCES tst_zonetransfer.cpp ZoneTestProject.h
    LIBS configtool_zones configtool_comm zyn_fake_controller)
zyn_test(tst_zonetableview SOURCES tst_zonetableview.cpp ZoneTestProject.h LIBS configtool_zones)
