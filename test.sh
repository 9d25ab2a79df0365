#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
source "$(dirname "$0")/scripts/common.sh"
zyn_install_missing
zyn_build
cd "$ZYN_BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"
