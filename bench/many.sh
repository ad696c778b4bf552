#!/usr/bin/env bash
# Many data files: the 6 examples, N copies of each under names of their own, charted in one
# kalvo --render run against each example charted by a process of its own, timed from outside with
# bench/runs_timer in interleaved rounds; ends with the cost of one chart in the run against one
# run of its own, and its target.
#
#   bench/many.sh [--rounds N] [--copies N] [--binary PATH]
#
# --rounds: runs of each case (default 20). --copies: copies of each example (default 50: 300
# charts in the one run). --binary: a kalvo already built, instead of building the release preset.
# Each run writes its pictures into a folder of its own that is emptied before the run (not timed).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=20
copies=50
binary=
while [[ $# -gt 0 ]]; do
    case "$1" in
    --rounds) rounds=$2; shift ;;
    --rounds=*) rounds=${1#*=} ;;
    --copies) copies=$2; shift ;;
    --copies=*) copies=${1#*=} ;;
    --binary) binary=$2; shift ;;
    --binary=*) binary=${1#*=} ;;
    *) echo "many.sh: unknown argument '$1'" >&2; exit 2 ;;
    esac
    shift
done

if [[ -z "$binary" ]]; then
    cmake --preset release -S "$top" >/dev/null
    cmake --build --preset release --target kalvo -j"$(nproc)" >/dev/null
    binary="$top/build/release/kalvo"
fi
binary=$(readlink -f "$binary")

work=$(mktemp -d /tmp/kalvo-many-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
g++ -std=c++20 -O2 -o runs_timer "$top/bench/runs_timer.cpp"

mkdir data
examples=()
files=()
for path in "$top"/examples/*.DAT; do
    example=$(basename "$path" .DAT)
    examples+=("$example")
    for ((i = 1; i <= copies; i++)); do
        cp "$path" "data/$example-$i.DAT"
        files+=("data/$example-$i.DAT")
    done
done
charts=${#files[@]}

tab=$'\t'
# A case line: name, every, the folder emptied before each run (made here), the working folder,
# then the program and its arguments.
case_line() {
    local name=$1 folder=$2
    shift 2
    mkdir -p "$folder"
    local IFS=$tab
    echo "$name${tab}1$tab$work/$folder$tab$work$tab$*"
}
{
    case_line many out/many "$binary" --render --png "out/many/{name}.png" "${files[@]}"
    for example in "${examples[@]}"; do
        case_line "alone-$example" "out/alone-$example" "$binary" --render "data/$example-1.DAT" \
            --png "out/alone-$example/$example.png"
    done
} >cases.txt

echo "Timing $rounds interleaved rounds: $charts charts in one run, and each of the ${#examples[@]} examples alone, with $binary ..."
./runs_timer "$rounds" cases.txt >medians.txt
written=$(find out/many -name '*.png' | wc -l)
[[ $written -eq $charts ]] || { echo "many.sh: the one run wrote $written of $charts pictures" >&2; exit 1; }

echo
echo "| run | runs | median | fastest |"
echo "|---|---|---|---|"
awk '{ printf "| %s | %d | %.2f ms | %.2f ms |\n", $1, $2, $3 / 1000, $4 / 1000 }' medians.txt
echo
echo "| per chart | figure | target | met |"
echo "|---|---|---|---|"
# The separate runs' cost of a chart: the mean of the examples' medians, each example weighing as
# much as its copies in the one run.
awk -v charts="$charts" '
    $1 == "many" { many = $3 }
    $1 ~ /^alone-/ { alone += $3; examples++ }
    END {
        inRun = many / charts
        separate = alone / examples
        printf "| a chart in the one run | %.3f ms | - | - |\n", inRun / 1000
        printf "| a run of its own (mean of the examples) | %.3f ms | - | - |\n", separate / 1000
        printf "| charts a second, one run / separate runs | %.0f / %.0f | - | - |\n", 1e6 / inRun, 1e6 / separate
        ratio = inRun / separate
        printf "| in one run / a run of its own | %.3fx | <= 0.3x | %s |\n", ratio, ratio <= 0.3 ? "yes" : "no"
    }' medians.txt
