#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
source "$(dirname "$0")/scripts/common.sh"
zyn_install_missing
zyn_build
cd "$ZYN_BUILD"
# Most tests spend their time waiting on peers, timers and the programs they
# start, so two tests per core run; those on fixed ports each have a network
# of their own (cmake/ZynBuild.cmake).  Three per core took 283 s on two cores
# against 405 s, but with 24 at once on eight cores the controller simulator
# of a download test missed its heartbeat once in three runs.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(( 2 * $(nproc) ))" "$@"
