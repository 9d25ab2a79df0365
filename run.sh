#!/usr/bin/env bash
# Installs what is missing, builds and starts a program from the staged
# application folder: ./run.sh [NZynCfg|ZynServer|TavoMap|ZynFireClient]
source "$(dirname "$0")/scripts/common.sh"
program="${1:-NZynCfg}"
case "$program" in
    NZynCfg|ZynServer|TavoMap|ZynFireClient) ;;
    *) echo "usage: $0 [NZynCfg|ZynServer|TavoMap|ZynFireClient]" >&2; exit 2 ;;
esac
zyn_install_missing
zyn_build
cd "$ZYN_BUILD/app"
exec "./$program"
