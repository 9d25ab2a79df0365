# Definition table views: the base's fill sequences and zone deletion, the
# device table of a loop (editors by family, menu limits, dirtiness values)
# and the multi-line and display panel tables on a project from the template.
zyn_test(tst_panelviewfill SOURCES tst_panelviewfill.cpp LIBS configtool_viewbase)
zyn_test(tst_deviceview SOURCES tst_deviceview.cpp ZoneTestProject.h
    LIBS configtool_views configtool_comm zyn_fake_controller)
zyn_test(tst_panelkeyviews SOURCES tst_panelkeyviews.cpp ZoneTestProject.h LIBS configtool_views configtool_zones)
