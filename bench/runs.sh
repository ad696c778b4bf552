#!/usr/bin/env bash
# Whole runs of the program, timed from outside: a hello-world C++ program built here in the same
# run, kalvo --version, the batch chart of the 14x14 table with 1, 10 and 100 views, a print run,
# and gnuplot and matplotlib drawing the same table. The runs are interleaved (each round starts
# every case once) and the medians compared; ends with the table of ratios against their targets.
#
#   bench/runs.sh [--rounds N] [--binary PATH] [--callgrind]
#
# --rounds: runs of each case (default 200; matplotlib runs every 10th round). --binary: a kalvo
# already built, instead of building the release preset. --callgrind: then the instructions of
# each run once, under valgrind. Installs gnuplot-nox and python3-matplotlib (the tools compared
# against; the program needs neither) and, for --callgrind, valgrind, when missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=200
binary=
callgrind=0
while [[ $# -gt 0 ]]; do
    case "$1" in
    --rounds) rounds=$2; shift ;;
    --rounds=*) rounds=${1#*=} ;;
    --binary) binary=$2; shift ;;
    --binary=*) binary=${1#*=} ;;
    --callgrind) callgrind=1 ;;
    *) echo "runs.sh: unknown argument '$1'" >&2; exit 2 ;;
    esac
    shift
done

# The tools compared against, and valgrind, from Debian.
packages=()
command -v gnuplot >/dev/null || packages+=(gnuplot-nox)
/usr/bin/python3 -c 'import matplotlib' 2>/dev/null || packages+=(python3-matplotlib)
[[ $callgrind -eq 0 ]] || command -v valgrind >/dev/null || packages+=(valgrind)
if [[ ${#packages[@]} -gt 0 ]]; then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${packages[@]}" >/dev/null
fi

if [[ -z "$binary" ]]; then
    cmake --preset release -S "$top" >/dev/null
    cmake --build --preset release --target kalvo -j"$(nproc)" >/dev/null
    binary="$top/build/release/kalvo"
fi
binary=$(readlink -f "$binary")

work=$(mktemp -d /tmp/kalvo-runs-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$top/examples/GRID14.DAT" .
printf '%-79s\0\0\0' "Set-up file written by the KALVO benchmarks." >kalvo.sys
mkdir prints

# The hello-world program and the timer, built with the same compiler and flags.
cxxflags=(-std=c++20 -O2)
cat >hello.cpp <<'CPP'
#include <iostream>
int main() {
    std::cout << "hello, world\n";
    return 0;
}
CPP
g++ "${cxxflags[@]}" -o hello hello.cpp
g++ "${cxxflags[@]}" -o runs_timer "$top/bench/runs_timer.cpp"

# The same 14x14 table for the others: its numbers, the last 14 fields of the 14 data lines.
sed -n '4,17p' GRID14.DAT | awk '{ for (i = NF - 13; i <= NF; i++) printf "%s%s", $i, (i < NF ? " " : "\n") }' >grid.txt
cat >grid.gp <<'GP'
# The 14x14 table as 3-D bars, as near as gnuplot gets: boxes standing on the base plane.
set terminal pngcairo size 640,350
set output 'gnuplot.png'
set title 'REVENUE BY REGION AND PRODUCT LINE, FISCAL YEAR 1986'
set view 60, 30
set xyplane 0
set boxwidth 0.7
set boxdepth 0.7
set style fill solid border -1
set zrange [0:100]
unset key
splot 'grid.txt' matrix with boxes
GP
cat >grid.py <<'PY'
# The 14x14 table as 3-D bars with matplotlib's bar3d, drawn to a PNG of the chart's size.
import sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
table = np.loadtxt(sys.argv[1])
rows, columns = table.shape
x, y = np.meshgrid(np.arange(columns), np.arange(rows))
figure = plt.figure(figsize=(6.4, 3.5), dpi=100)
axes = figure.add_subplot(projection="3d")
axes.bar3d(x.ravel(), y.ravel(), 0, 0.7, 0.7, table.ravel(), shade=True)
axes.set_title("REVENUE BY REGION AND PRODUCT LINE, FISCAL YEAR 1986")
figure.savefig(sys.argv[2])
PY

# The switches of N views, all different (H and V stepping through 0..90, P through 0..9), one
# word a line.
views() {
    local i
    for ((i = 0; i < $1; i++)); do
        printf -- '--view\n%d,%d,%d\n' $(((i * 7) % 91)) $(((i * 13 + 5) % 91)) $((i % 10))
    done
}
# The same as tab-led fields of a case line.
view_fields() {
    views "$1" | sed 's/^/\t/' | tr -d '\n'
}
tab=$'\t'
{
    echo "hello${tab}1${tab}-${tab}$work${tab}$work/hello"
    echo "version${tab}1${tab}-${tab}$work${tab}$binary${tab}--version"
    echo "render${tab}1${tab}-${tab}$work${tab}$binary${tab}--render${tab}GRID14.DAT${tab}--png${tab}render.png"
    echo "views10${tab}1${tab}-${tab}$work${tab}$binary${tab}--render${tab}GRID14.DAT${tab}--png${tab}v10.png$(view_fields 10)"
    echo "views100${tab}1${tab}-${tab}$work${tab}$binary${tab}--render${tab}GRID14.DAT${tab}--png${tab}v100.png$(view_fields 100)"
    echo "print${tab}1${tab}$work/prints${tab}$work${tab}$binary${tab}--render${tab}GRID14.DAT${tab}--png${tab}print.png${tab}--print${tab}prints"
    echo "gnuplot${tab}1${tab}-${tab}$work${tab}gnuplot${tab}grid.gp"
    echo "matplotlib${tab}10${tab}-${tab}$work${tab}/usr/bin/python3${tab}grid.py${tab}grid.txt${tab}matplotlib.png"
} >cases.txt

echo "Timing $rounds interleaved rounds of each run (matplotlib every 10th) with $binary ..."
./runs_timer "$rounds" cases.txt >medians.txt
# The print run made one page with its PNG and PDF.
[[ -s prints/kalvo-print-001.png && -s prints/kalvo-print-001.pdf && ! -e prints/kalvo-print-002.png ]] ||
    { echo "runs.sh: the print run did not make exactly one page" >&2; exit 1; }
[[ -s v100-100.png && -s gnuplot.png && -s matplotlib.png ]] ||
    { echo "runs.sh: a run left no picture" >&2; exit 1; }

echo
echo "| run | runs | median | fastest |"
echo "|---|---|---|---|"
awk '{ printf "| %s | %d | %.2f ms | %.2f ms |\n", $1, $2, $3 / 1000, $4 / 1000 }' medians.txt
echo
echo "| ratio of medians | figure | target | met |"
echo "|---|---|---|---|"
awk '
    { median[$1] = $3 }
    function row(name, value, op, target) {
        met = (op == "<=") ? value <= target : value >= target
        printf "| %s | %.2fx | %s %gx | %s |\n", name, value, op, target, met ? "yes" : "no"
    }
    END {
        view = (median["views100"] - median["views10"]) / 90
        row("kalvo --version / hello-world", median["version"] / median["hello"], "<=", 4)
        row("kalvo --render 14x14 / kalvo --version", median["render"] / median["version"], "<=", 1.5)
        row("gnuplot / kalvo --render", median["gnuplot"] / median["render"], ">=", 5)
        row("matplotlib / kalvo --render", median["matplotlib"] / median["render"], ">=", 100)
        printf "| one more view, (100 views - 10 views) / 90 = %.2f ms, / hello-world | %.2fx | <= 2.5x | %s |\n",
            view / 1000, view / median["hello"], view / median["hello"] <= 2.5 ? "yes" : "no"
        row("print run (render + --print DIR, one page PNG and PDF) / kalvo --render", median["print"] / median["render"], "<=", 4)
    }' medians.txt

[[ $callgrind -eq 1 ]] || exit 0

# Instructions of one run of each, the program's and its shared objects' alike.
echo
echo "| run | instructions | against kalvo --version |"
echo "|---|---|---|"
count() {
    local name=$1 out="$work/callgrind.$1"
    shift
    valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1 ||
        { echo "runs.sh: $name failed under valgrind" >&2; exit 1; }
    sed -n 's/^summary: *//p' "$out" | head -n 1
}
rm -f prints/*
declare -A instructions
instructions[hello]=$(count hello ./hello)
instructions[version]=$(count version "$binary" --version)
instructions[render]=$(count render "$binary" --render GRID14.DAT --png render.png)
mapfile -t view10 < <(views 10)
mapfile -t view100 < <(views 100)
instructions[views10]=$(count views10 "$binary" --render GRID14.DAT --png v10.png "${view10[@]}")
instructions[views100]=$(count views100 "$binary" --render GRID14.DAT --png v100.png "${view100[@]}")
instructions[print]=$(count print "$binary" --render GRID14.DAT --png print.png --print prints)
for name in hello version render views10 views100 print; do
    awk -v n="$name" -v i="${instructions[$name]}" -v b="${instructions[version]}" \
        'BEGIN { printf "| %s | %d | %.2fx |\n", n, i, i / b }'
done
awk -v a="${instructions[views10]}" -v b="${instructions[views100]}" -v h="${instructions[hello]}" \
    'BEGIN { printf "| one more view, (100 views - 10 views) / 90 | %d | %.2fx hello-world |\n", (b - a) / 90, (b - a) / 90 / h }'
