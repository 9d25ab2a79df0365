#!/usr/bin/env bash
# Builds every bench of bench/ in Release, in a build folder of its own, runs
# each on its full input, one after the other, and prints the README's table
# of benchmark figures (Markdown) on stdout.  Each bench's own output is kept
# in <build folder>/bench-logs/.  Exits non-zero when a bench's checks failed
# or one of its figures missed the bench's target.
#
#   scripts/bench-table.sh [bench ...]      default: every folder of bench/
#
# ZYN_BENCH_BUILD_DIR  the build folder (default: build-bench)
# ZYN_BENCH_JOBS       parallel compile jobs (default: 4)
# ZYN_BENCH_GROWTH     benches run again at --scale 2 and 4 after the table,
#                      for a second table of how their figures grow (default:
#                      server_late_login server_links configtool_download
#                      server_storm; only those among the benches run; empty
#                      for none)
#
# A bench named in bench_args below runs with those arguments, in the table
# and in its growth runs, and its row names them.
#
# Each bench runs in a network of its own where the machine allows it (as the
# tests on fixed ports do): a site another engineer or test runs on the same
# machine holds the system's fixed ports, and a bench beside it would find
# them taken.  Each row gives the machine's load (1-minute average) at the
# bench's start and end: a figure that waits for a core is read with it.
source "$(dirname "$0")/common.sh"

build="${ZYN_BENCH_BUILD_DIR:-$ZYN_ROOT/build-bench}"
jobs="${ZYN_BENCH_JOBS:-4}"
logs="$build/bench-logs"

growth_default="server_late_login server_links configtool_download server_storm"

# The storm's targets hold for a server beside other work: it runs beside
# four busy loops of its own.
declare -A bench_args=([server_storm]="--busy 4")
args_of() {
    read -r -a args <<<"${bench_args[$1]-}"
}
name_of() {
    echo "${1}${bench_args[$1]:+ ${bench_args[$1]}}"
}
read -r -a growth_wanted <<<"${ZYN_BENCH_GROWTH-$growth_default}"

benches=("$@")
if [ ${#benches[@]} -eq 0 ]; then
    for list in "$ZYN_ROOT"/bench/*/CMakeLists.txt; do
        benches+=("$(basename "$(dirname "$list")")")
    done
fi
for bench in "${benches[@]}"; do
    [ -f "$ZYN_ROOT/bench/$bench/CMakeLists.txt" ] || { echo "no bench folder bench/$bench" >&2; exit 2; }
done

zyn_install_missing
mkdir -p "$logs"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$ZYN_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$logs/configure.txt" 2>&1 \
        || { tail -20 "$logs/configure.txt" >&2; exit 1; }
fi
targets=(zyn_own_network)
for bench in "${benches[@]}"; do targets+=("bench_$bench"); done
echo "building ${#targets[@]} benches in $build ($jobs jobs) ..." >&2
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}" >"$logs/build.txt" 2>&1 \
    || { tail -30 "$logs/build.txt" >&2; exit 1; }

# A cell of the table: the lines joined, the table's own separator escaped.
cell() {
    sed -e 's/[[:space:]]*$//' -e '/^$/d' -e 's/|/\\|/g' "$1" | awk 'NR > 1 { printf "<br>" } { printf "%s", $0 }'
}

load() {
    cut -d' ' -f1-3 /proc/loadavg
}

load_now() {
    cut -d' ' -f1 /proc/loadavg
}

# The launcher of a network of its own, when the build found that it works.
own_network=()
if grep -q '^ZYN_OWN_NETWORK_WORKS:INTERNAL=ON' "$build/CMakeCache.txt" && [ -x "$build/tests/zyn_own_network" ]; then
    own_network=("$build/tests/zyn_own_network")
fi

# run_bench <output prefix> <bench> [arguments...]: the bench's exit status.
run_bench() {
    local out=$1 bench=$2
    shift 2
    local status=0
    QT_QPA_PLATFORM=offscreen "${own_network[@]}" "$build/bench/bench_$bench" "$@" >"$out.out" 2>"$out.err" \
        || status=$?
    return $status
}

# The build type the folder was configured with: a folder given by
# ZYN_BENCH_BUILD_DIR may be of another type than Release.
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "$type build of $(git -C "$ZYN_ROOT" rev-parse --short HEAD), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
     "load average $(load) at the start${own_network:+; each bench in a network of its own}"
echo
echo "| benchmark | figures, each next to its baseline of the same run | checks and targets | run, load |"
echo "|---|---|---|---|"
failed=()
for bench in "${benches[@]}"; do
    started=$(date +%s)
    load_before=$(load_now)
    status=0
    args_of "$bench"
    run_bench "$logs/$bench" "$bench" "${args[@]}" || status=$?
    seconds=$(( $(date +%s) - started ))
    # The figures: what the bench printed, less its closing verdict lines.
    grep -v -E '^(checks|targets): ' "$logs/$bench.out" >"$logs/$bench.figures" || true
    # The verdict: its closing lines, and what failed or missed.
    { grep -E '^(checks|targets): ' "$logs/$bench.out" || true
      grep -E '^(CHECK FAILED|TARGET MISSED)' "$logs/$bench.err" | head -5 || true
      [ "$status" -eq 0 ] || echo "exit $status"; } >"$logs/$bench.verdict"
    [ "$status" -eq 0 ] || failed+=("$bench")
    echo "| \`$(name_of "$bench")\` | $(cell "$logs/$bench.figures") | $(cell "$logs/$bench.verdict") |" \
         "${seconds} s, load ${load_before} to $(load_now) |"
done

# Growth: the same bench at twice and four times its input, its full run of
# the table above being the first column.
growth=()
for bench in "${growth_wanted[@]}"; do
    if [[ " ${benches[*]} " == *" $bench "* ]]; then growth+=("$bench"); fi
done
if [ ${#growth[@]} -gt 0 ]; then
    echo
    echo "Growth: the benches below run again with \`--scale 2\` and \`--scale 4\` (twice and four times the input); targets are judged at every size."
    echo
    echo "| benchmark | 1× (the run above) | 2× | 4× |"
    echo "|---|---|---|---|"
    for bench in "${growth[@]}"; do
        row="| \`$(name_of "$bench")\` | $(cell "$logs/$bench.figures") |"
        args_of "$bench"
        for scale in 2 4; do
            out="$logs/$bench.x$scale"
            status=0
            load_before=$(load_now)
            run_bench "$out" "$bench" "${args[@]}" --scale "$scale" || status=$?
            grep -v -E '^(checks|targets): ' "$out.out" >"$out.figures" || true
            { cat "$out.figures"
              grep -E '^(checks|targets): ' "$out.out" || true
              grep -E '^(CHECK FAILED|TARGET MISSED)' "$out.err" | head -5 || true
              [ "$status" -eq 0 ] || echo "exit $status"
              echo "load ${load_before} to $(load_now)"; } >"$out.cell"
            [ "$status" -eq 0 ] || failed+=("$bench×$scale")
            row+=" $(cell "$out.cell") |"
        done
        echo "$row"
    done
fi
echo
echo "Load average $(load) at the end."
if [ ${#failed[@]} -gt 0 ]; then
    echo "benches that failed a check or missed a target: ${failed[*]}" >&2
    exit 1
fi
