#!/usr/bin/env bash
# Builds the release preset and runs the benchmarks, which end with a table of each path against
# its baseline. With --callgrind it then counts the instructions of each path once under valgrind
# (figures that do not drift with the machine's load). With --runs it then times whole runs of the
# binary against a hello-world program, gnuplot and matplotlib (bench/runs.sh; with --callgrind
# their instructions too). Other arguments go to the benchmark program (for example
# --benchmark_filter=draw).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
callgrind=0
runs=0
repetitions=3
args=()
for arg in "$@"; do
    case "$arg" in
    --callgrind) callgrind=1 ;;
    --runs) runs=1 ;;
    --benchmark_repetitions=*) repetitions=${arg#*=} ;;
    *) args+=("$arg") ;;
    esac
done

"$top/scripts/install-deps.sh"
if [[ $callgrind -eq 1 ]] && ! command -v valgrind >/dev/null; then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends valgrind
fi
cd "$top"
cmake --preset release -DKALVO_BENCH=ON >/dev/null
cmake --build --preset release --target kalvo kalvo_bench kalvo_count -j"$(nproc)" >/dev/null
bin="$top/build/release"

# Of the repetitions the fastest counts (the summary table does that): load only adds time.
"$bin/bench/kalvo_bench" --benchmark_repetitions="$repetitions" --benchmark_color=false \
    ${args[@]+"${args[@]}"}

# The whole runs, after the in-process paths (never both at once: each would load the other).
whole_runs() {
    [[ $runs -eq 1 ]] || return 0
    echo
    local flags=()
    [[ $callgrind -eq 0 ]] || flags=(--callgrind)
    "$top/bench/runs.sh" --binary "$bin/kalvo" ${flags[@]+"${flags[@]}"}
}
if [[ $callgrind -eq 0 ]]; then
    whole_runs
    exit 0
fi

work=$(mktemp -d /tmp/kalvo-callgrind-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The instructions callgrind collected, from its output file.
collected() {
    sed -n 's/^summary: *//p' "$1" | head -n 1
}

# One path of kalvo_count: "INSTRUCTIONS UNITS UNIT-NAME".
count_path() {
    local out="$work/$1.out" line
    line=$(valgrind --tool=callgrind --toggle-collect=kalvoMeasuredPath \
        --callgrind-out-file="$out" "$bin/bench/kalvo_count" "$1" 2>/dev/null)
    echo "$(collected "$out") $(echo "$line" | awk '{print $2, $3}')"
}

# The whole binary, in a directory with the setup file and the 14x14 example.
run_dir="$work/run"
mkdir "$run_dir"
printf '%-79s\0\0\0' "Set-up file written by the KALVO benchmarks." >"$run_dir/kalvo.sys"
cp "$top/examples/GRID14.DAT" "$run_dir/"
count_run() {
    local out="$work/run-$1.out"
    shift
    (cd "$run_dir" && valgrind --tool=callgrind --callgrind-out-file="$out" "$bin/kalvo" "$@" \
        >/dev/null 2>&1) || true
    collected "$out"
}

echo
echo "| path | instructions | units | per unit | baseline per unit | ratio |"
echo "|---|---|---|---|---|---|"
row() {
    local name=$1 baseline=${2:-}
    read -r ir units unit <<<"$(count_path "$name")"
    if [[ -n "$baseline" ]]; then
        read -r bir bunits _ <<<"$(count_path "$baseline")"
        awk -v n="$name against $baseline" -v ir="$ir" -v u="$units" -v un="$unit" \
            -v bir="$bir" -v bu="$bunits" \
            'BEGIN { printf "| %s | %d | %d %s | %.1f | %.1f | %.2fx |\n", n, ir, u, un, ir / u,
                     bir / bu, (ir / u) / (bir / bu) }'
    else
        awk -v n="$name" -v ir="$ir" -v u="$units" -v un="$unit" \
            'BEGIN { if (u == 1) printf "| %s | %d | 1 %s | - | - | - |\n", n, ir, un
                     else printf "| %s | %d | %d %s | %.1f | - | - |\n", n, ir, u, un, ir / u }'
    fi
}
row read-build
row project project-baseline
row project-grid14
row draw draw-baseline
row draw draw-memory-baseline
row redraw
row rasterize
row send send-baseline
row print
first=$(count_run first --headless --keys '<Enter><Enter>grid14<Enter>dat')
bare=$(count_run bare --version)
awk -v f="$first" -v b="$bare" 'BEGIN {
    printf "| whole run to the first picture against kalvo --version | %d | 1 run | - | %d | %.2fx |\n",
        f, b, f / b }'
whole_runs
