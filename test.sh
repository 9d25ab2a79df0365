#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
source "$(dirname "$0")/scripts/common.sh"
zyn_install_missing
zyn_build
cd "$ZYN_BUILD"
# Most tests spend their time waiting on peers, timers and the programs they
# start: at two tests per core a two-core machine left its cores 60 % idle
# and took 7 minutes, at eight tests at once 4 minutes, all passing in every
# run.  Eight at once at the least, then two per core: at three per core
# (24 at once on eight cores) tests failed that waited on a busy machine's
# scheduling.  Those on fixed ports each have a network of their own
# (cmake/ZynBuild.cmake).
cores="$(nproc)"
jobs=$(( 2 * cores > 8 ? 2 * cores : 8 ))
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" "$@"
