#!/usr/bin/env bash
# The first site of docs/site.md walked on a virtual screen, once per series:
# the site drills run on an X display of their own (Xvfb), with the real
# windows of the configuration tool, the designer, the server and the client,
# and keep a picture of the whole screen at each step of the guide.
#
#   scripts/walk-site.sh [folder]      default folder: build/site-walk
#
# The pictures land in <folder>/kor and <folder>/orvx, numbered in the order
# of the steps.  Xvfb, xdotool (a person's clicks on the server's window) and
# a font with Chinese glyphs come with the build's packages.  The drills use
# the site ports of the other end-to-end tests: run it while none of them
# runs.  Exits non-zero when a drill failed.
source "$(dirname "$0")/common.sh"

shots="${1:-$ZYN_BUILD/site-walk}"
mkdir -p "$shots"
shots="$(cd "$shots" && pwd)"

zyn_install_missing
if [ ! -f "$ZYN_BUILD/CMakeCache.txt" ]; then
    cmake -S "$ZYN_ROOT" -B "$ZYN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$ZYN_BUILD" --target tst_sitekor tst_siteorvx

failed=0
for series in kor orvx; do
    rm -rf "${shots:?}/$series"
    mkdir -p "$shots/$series"
    echo "Walking the $series site..."
    if ! ZYN_DRILL_SHOTS="$shots/$series" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
        xvfb-run -a -s "-screen 0 1600x1000x24" "$ZYN_BUILD/tests/tst_site$series" \
        > "$shots/$series/drill.log" 2>&1; then
        echo "The $series walk failed; see $shots/$series/drill.log" >&2
        failed=1
    fi
done

echo "Screen pictures of the walk:"
for series in kor orvx; do
    echo "  $shots/$series/"
    ls "$shots/$series" | grep '\.png$' | sed 's/^/    /'
done
exit "$failed"
