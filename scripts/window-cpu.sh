#!/usr/bin/env bash
# What the window costs while the program waits at an input field with its cursor blinking: the
# release build in a window on an X server of its own (Xvfb), at the data file's name field, for
# some seconds; the CPU time the program (and, for comparison, the X server) used over them, read
# from /proc, as a share of one core.
#   scripts/window-cpu.sh [SECONDS] [KALVO-BINARY]     (20 s and build/release/kalvo by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
binary=${2:-}
if [[ -z "$binary" ]]; then
    "$top/scripts/install-deps.sh"
    cmake --preset release -S "$top" >/dev/null
    cmake --build --preset release --target kalvo -j"$(($(nproc) < 6 ? $(nproc) : 6))" >/dev/null
    binary="$top/build/release/kalvo"
fi
binary=$(realpath "$binary")
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d /tmp/kalvo-window-cpu-XXXXXX)
server=
program=
finish() {
    if [[ -n "$program" ]]; then kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; fi
    if [[ -n "$server" ]]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT

# A display number that nothing uses.
display=$((200 + $$ % 100))
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X$display ]] && break
    sleep 0.1
done
[[ -e /tmp/.X11-unix/X$display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# EGA, LPT1: the main menu comes first; Enter twice leads to the data file's name field.
printf '%-79s\0\0\0' "Set-up file written by scripts/window-cpu.sh." >"$work/kalvo.sys"
(cd "$work" && exec "$binary" --window >"$work/kalvo.log" 2>&1) &
program=$!
window=$(timeout 10 xdotool search --sync --name '^KALVO' | head -n 1 || true)
[[ -n "$window" ]] || { echo "no window appeared" >&2; exit 1; }
xdotool windowsize "$window" 1280 960
for key in Return Return; do
    xdotool key --window "$window" "$key"
    sleep 0.5
done
sleep 2 # the drawing of the field and the resize are done

# User plus system time of a process, in clock ticks (fields 14 and 15 of /proc/PID/stat; the
# command name before them is in parentheses and may hold blanks).
ticks() {
    local fields
    fields=$(sed 's/^.*) //' "/proc/$1/stat")
    awk '{ print $12 + $13 }' <<<"$fields"
}
hz=$(getconf CLK_TCK)
program_before=$(ticks "$program")
server_before=$(ticks "$server")
sleep "$seconds"
program_after=$(ticks "$program")
server_after=$(ticks "$server")
kill -0 "$program" 2>/dev/null || { echo "the program ended early:" >&2; cat "$work/kalvo.log" >&2; exit 1; }

report() {
    awk -v name="$1" -v t="$2" -v hz="$hz" -v s="$seconds" \
        'BEGIN { printf "%-12s %6.0f ms of CPU in %d s: %5.2f%% of a core\n", name, t * 1000 / hz, s,
                 t * 100 / hz / s }'
}
echo "The window at an input field, cursor blinking, 1280x960, $binary:"
report "the program" $((program_after - program_before))
report "X server" $((server_after - server_before))
