# The 16-key panel editor: captions, the range order and the choices stored
# in the key rows of a project copied from the template.
zyn_test(tst_handkeysetkorseries SOURCES tst_handkeysetkorseries.cpp HandKeyTestProject.h ZoneTestProject.h
    LIBS configtool_handkeys)
