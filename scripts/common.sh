# Shared by run.sh and test.sh: install what the build needs, then build.
set -euo pipefail

ZYN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZYN_BUILD="${ZYN_BUILD_DIR:-$ZYN_ROOT/build}"

ZYN_PACKAGES=(
    build-essential cmake ninja-build ccache lld clang sqlite3
    qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5sql5-odbc odbc-mdbtools
    libqt5svg5-dev libqt5serialport5-dev libqt5charts5-dev qtmultimedia5-dev
    qttools5-dev qttools5-dev-tools qt5-assistant libxlsxwriter-dev qttranslations5-l10n
    xvfb xauth xdotool fonts-wqy-zenhei
)

zyn_install_missing() {
    # One query for every package (a query each took 0.4 s in all); it fails
    # when one is unknown, which is then left missing.
    local installed missing=()
    installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${ZYN_PACKAGES[@]}" 2>/dev/null \
        | sed -n 's/ install ok installed$//p' | tr '\n' ' ' || true)"
    for package in "${ZYN_PACKAGES[@]}"; do
        [[ "$installed" == *" $package "* ]] || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

zyn_configure() {
    local generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    if [ ! -f "$ZYN_BUILD/CMakeCache.txt" ]; then
        cmake -S "$ZYN_ROOT" -B "$ZYN_BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
}

# zyn_build [target...]: the targets, everything when none is named.
zyn_build() {
    zyn_configure
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$ZYN_BUILD" --parallel "$(nproc)" "${targets[@]}"
}
