#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
source "$(dirname "$0")/scripts/common.sh"
zyn_install_missing
zyn_configure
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
run_tests() {
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" "$@"
}

# The tests that wait nearly all their time are built first and run while
# the rest builds (cmake/ZynEarlyTests.cmake); the rest of the build yields
# the processor to their moments of work, so they keep the pace they have
# on an idle machine.
mapfile -t early < <(grep . early_tests.txt 2>/dev/null || true)
early_pid=""
if [ ${#early[@]} -gt 0 ]; then
    zyn_build "${early[@]}"
    mapfile -t early_dirs < <(grep . early_test_dirs.txt)
    rm -f early-tests-*.log
    # A process group of their own, ended with them if the build fails; a
    # CTest run in each folder of early tests, side by side, each with its
    # own log.
    set -m
    (
        runs=()
        for index in "${!early_dirs[@]}"; do
            (cd "${early_dirs[$index]}" && run_tests -L early "$@") > "early-tests-$index.log" 2>&1 &
            runs+=($!)
        done
        failed=0
        for run in "${runs[@]}"; do
            wait "$run" || failed=1
        done
        exit "$failed"
    ) &
    early_pid=$!
    set +m
fi
if ! (renice -n 10 -p "$BASHPID" > /dev/null 2>&1 || true; zyn_build); then
    [ -n "$early_pid" ] && kill -- "-$early_pid" 2> /dev/null
    exit 1
fi

status=0
run_tests -LE early "$@" || status=$?
if [ -n "$early_pid" ]; then
    wait "$early_pid" || status=1
    echo "Tests run during the build:"
    cat early-tests-*.log
fi
exit "$status"
