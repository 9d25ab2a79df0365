#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
source "$(dirname "$0")/scripts/common.sh"
zyn_install_missing
zyn_build
cd "$ZYN_BUILD"
# Most tests spend their time waiting on peers, timers and the programs they
# start (at two tests a core the suite left two cores 60 % idle), so
# three tests per core run; those on fixed ports each have a network of their
# own (cmake/ZynBuild.cmake).  A peer in a process of its own is given a real
# controller's answer waits, as a busy machine may leave it unscheduled for
# longer than a scaled wait (tst_cfgsimdownload's held-up controller).
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(( 3 * $(nproc) ))" "$@"
