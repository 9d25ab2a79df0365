#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
source "$(dirname "$0")/scripts/common.sh"
zyn_install_missing
zyn_build
cd "$ZYN_BUILD"
# Most tests spend their time waiting on peers, timers and the programs they
# start (on two cores, with two tests per core, the suite kept half of the
# processor busy and took 405 s; with three, 283 s), so three tests per core
# run; those on fixed ports each have a network of their own
# (cmake/ZynBuild.cmake).
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(( 3 * $(nproc) ))" "$@"
