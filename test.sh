#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
source "$(dirname "$0")/scripts/common.sh"
zyn_install_missing
zyn_build
cd "$ZYN_BUILD"
# Most tests spend their time waiting on peers, timers and the programs they
# start, so two tests per core run; those on fixed ports each have a network
# of their own (cmake/ZynBuild.cmake).  At two a core the suite leaves two
# cores 60 % idle, but at three (24 at once on eight cores) three tests
# failed in four of six full runs: tst_outsiders (a stranger's socket still
# held by the server 30 s after its crowd left), tst_ctrldownload (a
# download record sent a third time) and tst_stationanswers (the server gone
# before the test let it go on).
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(( 2 * $(nproc) ))" "$@"
