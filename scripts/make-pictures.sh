#!/usr/bin/env bash
# Makes the pictures the repository carries, with the program itself: the README's chart screen
# and printout, the vector chart and the turning chart (docs/) and the desktop icon in its sizes
# (share/icons/), all from runs on examples/SALES.DAT. The vector chart's picture needs
# rsvg-convert (librsvg2-bin). Run it again after a change to the drawing, and commit what it writes.
# Usage: scripts/make-pictures.sh [KALVO_BINARY]   (default: builds the release preset)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [[ $# -ge 1 ]]; then
    kalvo=$(realpath "$1")
else
    cmake --preset release -S "$top" >/dev/null
    cmake --build --preset release --target kalvo -j"$(nproc)"
    kalvo="$top/build/release/kalvo"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/examples/SALES.DAT" "$work/"
cd "$work"
# The first start asks for the set-up (EGA, LPT1), then the file is retrieved, the chart shot
# and printed on the virtual printer, and the program quits.
status=0
"$kalvo" --headless \
    --keys '<Enter><Enter><Enter><Enter>sales<Enter>dat<shot chart>1' \
    --final-shot after-print >/dev/null || status=$?
# The script ends while the chart screen waits for its next key.
[[ $status -eq 3 ]] || { echo "kalvo ended with status $status" >&2; exit 1; }
[[ -f chart.png && -f kalvo-print-001.png ]] || { echo "no chart or printout" >&2; exit 1; }

mkdir -p "$top/docs"
cp chart.png "$top/docs/chart.png"
cp kalvo-print-001.png "$top/docs/printout.png"

# The vector chart of the first drawing and that picture rasterised; the chart turning at the
# start's vertical angle, and its frame at 60 degrees (which --view 60,18,0 draws alike).
"$kalvo" --render SALES.DAT --svg "$top/docs/chart.svg" --animate "$top/docs/chart-turning.png"
"$kalvo" --render SALES.DAT --png "$top/docs/chart-turning-frame.png" --view 60,18,0
rsvg-convert -w 640 -h 480 -o "$top/docs/chart-vector.png" "$top/docs/chart.svg"

# The bars and the floor of the chart, without the scale numbers on either side.
args=()
for size in 32 48 64 128 256; do
    mkdir -p "$top/share/icons/hicolor/${size}x${size}/apps"
    args+=(--icon "$size" "$top/share/icons/hicolor/${size}x${size}/apps/kalvo.png")
done
python3 "$top/tools/make_icon.py" chart.png --left 86 --top 50 --width 312 "${args[@]}"
echo "written: docs/chart.png docs/printout.png docs/chart.svg docs/chart-vector.png" \
    "docs/chart-turning.png docs/chart-turning-frame.png share/icons/hicolor/*/apps/kalvo.png"
