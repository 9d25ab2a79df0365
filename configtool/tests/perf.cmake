# The UDP link: records filed for a cancelled job stay out of the next one.
zyn_test(tst_udpcancelqueue SOURCES tst_udpcancelqueue.cpp LIBS configtool_comm zyn_fake_controller)
