#!/usr/bin/env bash
# How long the browser page takes to type a long key script: the page (build/web/kalvo.html) is
# opened in each browser installed with a short script that reaches the chart, then with the same
# script with N keys more typed in the file-name field (x and Backspace, N/2 times), each ROUNDS
# times, interleaved. Prints, per browser, the fastest time of each from the page's start to its
# wait for the keyboard (as the test driver sees it, to about 50 ms) and their difference.
#
#   bench/web-keys.sh [N] [ROUNDS] [PAGE]   (default 100000 keys, 3 rounds, build/web/kalvo.html)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
keys=${1:-100000}
rounds=${2:-3}
page=${3:-$top/build/web/kalvo.html}
[[ -f $page ]] || { echo "no $page: cmake --preset web && cmake --build --preset web" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

python3 - "$scratch" "$keys" <<'EOF'
import sys
folder, keys = sys.argv[1], int(sys.argv[2])
for name, pairs in (("short", 0), ("long", keys // 2)):
    with open(f"{folder}/{name}.keys", "w") as out:
        out.write("<Enter><Enter><Enter><Enter>S" + "x<Bksp>" * pairs + "ALES<Enter>DAT<Enter>")
EOF

visits=()
for ((round = 0; round < rounds; round++)); do
    visits+=("script:$scratch/short.keys" "script:$scratch/long.keys")
done

for kind in chromium firefox; do
    program=$(command -v chromium-headless-shell || true)
    [[ $kind == firefox ]] && program=$(command -v firefox-esr || true)
    [[ -n $program ]] || { echo "$kind: not installed"; continue; }
    out=$scratch/$kind
    mkdir -p "$out"
    node "$top/tests/web/browser.js" "$kind" "$program" "$page" "$out" "${visits[@]}"
    best_short= best_long=
    for ((visit = 1; visit <= ${#visits[@]}; visit++)); do
        head -n 1 "$out/visit-$visit.state" | grep -q '^waiting' ||
            { echo "$kind: visit $visit did not reach the keyboard" >&2; exit 1; }
        ms=$(sed -n 's/^time=//p' "$out/visit-$visit.state")
        if ((visit % 2 == 1)); then
            [[ -z $best_short || $ms -lt $best_short ]] && best_short=$ms
        else
            [[ -z $best_long || $ms -lt $best_long ]] && best_long=$ms
        fi
    done
    echo "$kind: to the chart $best_short ms; with $keys keys more $best_long ms;" \
        "the keys $((best_long - best_short)) ms"
done
