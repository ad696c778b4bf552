#!/usr/bin/env bash
# Whole runs of the program, timed from outside: a hello-world C++ program built here in the same
# run, kalvo --version, the batch chart of the 14x14 table with 1, 10 and 100 views, a print run,
# and gnuplot and matplotlib drawing the same table. The runs are interleaved (each round starts
# every case once) and the medians compared; ends with the table of ratios against their targets.
#
#   bench/runs.sh [--rounds N] [--binary PATH] [--before PATH] [--callgrind]
#
# --rounds: runs of each case (default 200; matplotlib runs every 10th round). --binary: a kalvo
# already built, instead of building the release preset. --before: another kalvo (an older build)
# whose --version, render, views and print run are timed in the same rounds, for a table of the
# two side by side. --callgrind: then the instructions of each run once, under valgrind. Installs
# gnuplot-nox and python3-matplotlib (the tools compared against; the program needs neither) and,
# for --callgrind, valgrind, when missing.
#
# Every picture-writing run writes into a folder of its own that is emptied before each run (not
# timed), so that every run writes new files. Writing over the file of the run before costs more on
# some file systems (ext4 pushes the new file's data out at a rename over an existing file, about
# half a millisecond here); the row "render-replacing" is that case, for comparison.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=200
binary=
before=
callgrind=0
while [[ $# -gt 0 ]]; do
    case "$1" in
    --rounds) rounds=$2; shift ;;
    --rounds=*) rounds=${1#*=} ;;
    --binary) binary=$2; shift ;;
    --binary=*) binary=${1#*=} ;;
    --before) before=$2; shift ;;
    --before=*) before=${1#*=} ;;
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
[[ -z "$before" ]] || before=$(readlink -f "$before")

work=$(mktemp -d /tmp/kalvo-runs-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$top/examples/GRID14.DAT" .
printf '%-79s\0\0\0' "Set-up file written by the KALVO benchmarks." >kalvo.sys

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
set output 'out/gnuplot/gnuplot.png'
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
# A case line: name, every, the folder emptied before each run (made here; "-" for none), then the
# program and its arguments. Every case runs in the work folder.
case_line() {
    local name=$1 every=$2 folder=$3
    shift 3
    [[ "$folder" == - ]] || mkdir -p "$folder"
    local IFS=$tab
    echo "$name$tab$every$tab${folder/#out/$work/out}$tab$work$tab$*"
}
# The program's cases for one binary, the names prefixed.
kalvo_cases() {
    local prefix=$1 kalvo=$2
    case_line "${prefix}version" 1 - "$kalvo" --version
    case_line "${prefix}render" 1 "out/${prefix}render" "$kalvo" --render GRID14.DAT --png "out/${prefix}render/render.png"
    echo "$(case_line "${prefix}views10" 1 "out/${prefix}views10" "$kalvo" --render GRID14.DAT --png "out/${prefix}views10/v.png")$(view_fields 10)"
    echo "$(case_line "${prefix}views100" 1 "out/${prefix}views100" "$kalvo" --render GRID14.DAT --png "out/${prefix}views100/v.png")$(view_fields 100)"
    case_line "${prefix}print" 1 "out/${prefix}print" "$kalvo" --render GRID14.DAT --png "out/${prefix}print/print.png" --print "out/${prefix}print"
}
{
    case_line hello 1 - "$work/hello"
    kalvo_cases "" "$binary"
    case_line render-replacing 1 - "$binary" --render GRID14.DAT --png replaced.png
    [[ -z "$before" ]] || kalvo_cases before- "$before"
    case_line gnuplot 1 out/gnuplot gnuplot grid.gp
    case_line matplotlib 10 out/matplotlib /usr/bin/python3 grid.py grid.txt out/matplotlib/matplotlib.png
} >cases.txt

echo "Timing $rounds interleaved rounds of each run (matplotlib every 10th) with $binary${before:+ and $before} ..."
./runs_timer "$rounds" cases.txt >medians.txt
# The print run made one page with its PNG and PDF, the views their pictures.
prints=out/print
[[ -s $prints/kalvo-print-001.png && -s $prints/kalvo-print-001.pdf && ! -e $prints/kalvo-print-002.png ]] ||
    { echo "runs.sh: the print run did not make exactly one page" >&2; exit 1; }
[[ -s out/views100/v-100.png && -s out/gnuplot/gnuplot.png && -s out/matplotlib/matplotlib.png ]] ||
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
        printf "| kalvo --render 14x14 / hello-world | %.2fx | - | - |\n", median["render"] / median["hello"]
        row("gnuplot / kalvo --render", median["gnuplot"] / median["render"], ">=", 5)
        row("matplotlib / kalvo --render", median["matplotlib"] / median["render"], ">=", 100)
        printf "| one more view, (100 views - 10 views) / 90 = %.2f ms, / hello-world | %.2fx | <= 2.5x | %s |\n",
            view / 1000, view / median["hello"], view / median["hello"] <= 2.5 ? "yes" : "no"
        row("print run (render + --print DIR, one page PNG and PDF) / kalvo --render", median["print"] / median["render"], "<=", 4)
    }' medians.txt

if [[ -n "$before" ]]; then
    echo
    echo "| run | before | after | after / before |"
    echo "|---|---|---|---|"
    awk '
        { median[$1] = $3 }
        END {
            n = split("version render views10 views100 print", runs, " ")
            for (i = 1; i <= n; i++) {
                b = median["before-" runs[i]]; a = median[runs[i]]
                printf "| %s | %.2f ms | %.2f ms | %.2fx |\n", runs[i], b / 1000, a / 1000, a / b
            }
            bv = (median["before-views100"] - median["before-views10"]) / 90
            av = (median["views100"] - median["views10"]) / 90
            printf "| one more view | %.2f ms | %.2f ms | %.2fx |\n", bv / 1000, av / 1000, av / bv
            printf "| render / version | %.2fx | %.2fx | - |\n", median["before-render"] / median["before-version"], median["render"] / median["version"]
            printf "| print / render | %.2fx | %.2fx | - |\n", median["before-print"] / median["before-render"], median["print"] / median["render"]
        }' medians.txt
fi

[[ $callgrind -eq 1 ]] || exit 0

# Instructions of one run of each, the program's and its shared objects' alike, and the shared
# objects each run maps.
echo
echo "| run | instructions | against kalvo --version | shared objects |"
echo "|---|---|---|---|"
count() {
    local name=$1 out="$work/callgrind.$1"
    shift
    valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1 ||
        { echo "runs.sh: $name failed under valgrind" >&2; exit 1; }
    sed -n 's/^summary: *//p' "$out" | head -n 1
}
objects() {
    LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'generating link map' || true
}
mapfile -t view10 < <(views 10)
mapfile -t view100 < <(views 100)
declare -A instructions mapped
# Runs in the same order as timed; each writes into its emptied folder.
run_of() {
    local kalvo=$2
    case $1 in
    hello) echo ./hello ;;
    version) echo "$kalvo --version" ;;
    render) echo "$kalvo --render GRID14.DAT --png out/render/render.png" ;;
    views10) echo "$kalvo --render GRID14.DAT --png out/views10/v.png ${view10[*]}" ;;
    views100) echo "$kalvo --render GRID14.DAT --png out/views100/v.png ${view100[*]}" ;;
    print) echo "$kalvo --render GRID14.DAT --png out/print/print.png --print out/print" ;;
    esac
}
names=(hello version render views10 views100 print)
for name in "${names[@]}"; do
    rm -rf out/render/* out/views10/* out/views100/* out/print/*
    # shellcheck disable=SC2046 # the run's words
    instructions[$name]=$(count "$name" $(run_of "$name" "$binary"))
    # shellcheck disable=SC2046
    mapped[$name]=$(objects $(run_of "$name" "$binary"))
done
for name in "${names[@]}"; do
    awk -v n="$name" -v i="${instructions[$name]}" -v b="${instructions[version]}" -v o="${mapped[$name]}" \
        'BEGIN { printf "| %s | %.0f | %.2fx | %d |\n", n, i, i / b, o }'
done
awk -v a="${instructions[views10]}" -v b="${instructions[views100]}" -v h="${instructions[hello]}" \
    'BEGIN { printf "| one more view, (100 views - 10 views) / 90 | %.0f | %.2fx hello-world | - |\n", (b - a) / 90, (b - a) / 90 / h }'
if [[ -n "$before" ]]; then
    echo
    echo "| run | instructions before | after | after / before | shared objects before | after |"
    echo "|---|---|---|---|---|---|"
    for name in version render views10 views100 print; do
        rm -rf out/render/* out/views10/* out/views100/* out/print/*
        # shellcheck disable=SC2046
        old=$(count "before-$name" $(run_of "$name" "$before"))
        # shellcheck disable=SC2046
        oldobjects=$(objects $(run_of "$name" "$before"))
        awk -v n="$name" -v b="$old" -v a="${instructions[$name]}" -v ob="$oldobjects" -v oa="${mapped[$name]}" \
            'BEGIN { printf "| %s | %.0f | %.0f | %.2fx | %d | %d |\n", n, b, a, a / b, ob, oa }'
    done
fi
