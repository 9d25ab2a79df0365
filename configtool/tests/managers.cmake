# Definition managers: the transfer jobs of the manager base against a
# recording transport, and the device manager on a project copied from the
# template, with its loop download through the UDP link to the fake controller.
zyn_test(tst_managerjobs SOURCES tst_managerjobs.cpp LIBS configtool_managers)
zyn_test(tst_managerdevice SOURCES tst_managerdevice.cpp
    LIBS configtool_managers configtool_comm zyn_fake_controller)
