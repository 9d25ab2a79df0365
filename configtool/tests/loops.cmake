# Loops, boards, device types and device properties: the property editors of
# a loop's device table, the device-type catalogue dialog on a project's
# SysSet.xml with its download to the fake controller over the UDP link, and
# the event and fault catalogue, the slot-kind editor and the loop and
# network-node clipboard on a project copied from the template.
zyn_test(tst_devproperty SOURCES tst_devproperty.cpp LIBS configtool_loops)
zyn_test(tst_changexml SOURCES tst_changexml.cpp
    LIBS configtool_loops configtool_comm zyn_fake_controller)
zyn_test(tst_faultconfig SOURCES tst_faultconfig.cpp LIBS configtool_loops)
zyn_test(tst_looptype SOURCES tst_looptype.cpp LIBS configtool_loops)
zyn_test(tst_clipboard SOURCES tst_clipboard.cpp LIBS configtool_loops)
