#!/usr/bin/env bash
# Builds the Debian package with CPack and tests it as a user would get it: its control fields,
# its contents, its copyright and changelog, lintian's verdict (no error; its warnings are
# listed), then the files unpacked into a fresh root, where the installed binary must start
# (loading the window's and the terminal's modules only for them, and refusing a module that is
# not the build's), chart an installed example headless and as a batch chart, and the desktop
# launcher must run it in the documents folder. Exits 0 when every check passes; names the first failure
# otherwise. Builds in build/package.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/package"

fail() {
    echo "package-test: FAIL: $*" >&2
    exit 1
}
passed=0
check() {
    echo "package-test: ok: $*"
    passed=$((passed + 1))
}

"$top/scripts/install-deps.sh"

# A release build of what the package holds; the tests and benchmarks are not part of it.
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKALVO_TESTS=OFF -DKALVO_BENCH=OFF \
    -DKALVO_FUZZ=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/kalvo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
shopt -s nullglob
debs=("$build"/kalvo_*.deb)
shopt -u nullglob
[[ ${#debs[@]} -eq 1 ]] || fail "expected one kalvo_*.deb in $build, found ${#debs[@]}"
deb=${debs[0]}
check "built $(basename "$deb")"

# Control fields.
version=$(sed -n 's/^project(kalvo VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
[[ -n "$version" ]] || fail "no project version in CMakeLists.txt"
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == kalvo ]] || fail "Package is '$(field Package)'"
[[ "$(field Version)" == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] ||
    fail "Architecture is '$(field Architecture)'"
[[ -n "$(field Maintainer)" ]] || fail "no Maintainer"
[[ -n "$(field Description)" ]] || fail "no Description"
depends=$(field Depends)
# The names of the packages in Depends, without versions or alternatives' bars.
depend_names=" $(echo "$depends" | sed 's/[,|]/\n/g' | sed 's/(.*)//; s/^ *//; s/ *$//' | tr '\n' ' ') "
for package in libsdl2-2.0-0 libncursesw6 zlib1g; do
    [[ "$depend_names" == *" $package "* ]] || fail "Depends lacks $package: $depends"
done
check "control fields: kalvo $version $(field Architecture); Depends: $depends"

# Contents: exactly these files, the programs executable.
expected=$(
    {
        echo ./usr/bin/kalvo
        echo ./usr/bin/kalvo-desktop
        echo ./usr/lib/kalvo/frontends/kalvo-terminal.so
        echo ./usr/lib/kalvo/frontends/kalvo-window.so
        echo ./usr/share/applications/kalvo.desktop
        echo ./usr/share/doc/kalvo/README.md
        echo ./usr/share/doc/kalvo/changelog.gz
        echo ./usr/share/doc/kalvo/copyright
        for size in 32 48 64 128 256; do
            echo "./usr/share/icons/hicolor/${size}x${size}/apps/kalvo.png"
        done
        for example in "$top"/examples/*.DAT; do
            echo "./usr/share/kalvo/examples/$(basename "$example")"
        done
        echo ./usr/share/man/man1/kalvo-desktop.1.gz
        echo ./usr/share/man/man1/kalvo.1.gz
    } | sort
)
listing=$(dpkg-deb -c "$deb")
actual=$(echo "$listing" | awk '$1 !~ /^d/ {print $6}' | sort)
if [[ "$actual" != "$expected" ]]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "the package's files differ from the expected ones (< expected, > in the package)"
fi
for program in ./usr/bin/kalvo ./usr/bin/kalvo-desktop; do
    echo "$listing" | awk -v p="$program" '$6 == p {print $1}' | grep -q '^-rwxr-xr-x$' ||
        fail "$program is not installed executable"
done
check "contents: $(echo "$actual" | wc -l) files, as expected"

# A fresh root with the package's files in it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
dpkg-deb -x "$deb" "$root"
kalvo="$root/usr/bin/kalvo"

# The copyright in Debian's machine-readable format: the project's files under MIT, the font's
# under the OFL 1.1 with its copyright, and both licences in full, as LICENSE and the font's
# licence file give them.
copyright="$root/usr/share/doc/kalvo/copyright"
[[ "$(head -n1 "$copyright")" == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "the copyright file does not begin with the Format line"
# The fields of the paragraph whose first field is "$1", as "Field: value" lines.
paragraph() { awk -v first="$1" 'BEGIN { RS = ""; FS = "\n" } $1 == first { print; exit }' "$copyright"; }
files_all=$(paragraph "Files: *")
[[ "$files_all" == *"License: MIT"* && "$files_all" == *"Copyright: 2026 The KALVO developers"* ]] ||
    fail "the copyright's 'Files: *' paragraph is not MIT by The KALVO developers: $files_all"
files_font=$(paragraph "Files: src/pc/font8x14.cpp")
[[ "$files_font" == *"License: OFL-1.1"* ]] || fail "the font's files paragraph is not OFL-1.1"
font_copyright=$(grep -m1 '^Copyright (c)' "$top/src/pc/font8x14.LICENSE")
[[ "$files_font" == *"Copyright: $font_copyright"* ]] ||
    fail "the font's files paragraph lacks '$font_copyright'"
# A licence paragraph's text without its indentation, " ." lines empty.
licence_text() { paragraph "License: $1" | tail -n +2 | sed 's/^ //; s/^\.$//'; }
from_line() { sed -n "/^$2/,\$p" "$1" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
[[ "$(licence_text MIT)" == "$(from_line "$top/LICENSE" "Permission is hereby granted")" ]] ||
    fail "the copyright's MIT text differs from LICENSE"
[[ "$(licence_text OFL-1.1)" == "$(from_line "$top/src/pc/font8x14.LICENSE" "---")" ]] ||
    fail "the copyright's OFL-1.1 text differs from src/pc/font8x14.LICENSE"
check "copyright: MIT for the project, OFL-1.1 for the font, both texts in full"

# The changelog: compressed without a name or a time in its header, one entry for this version.
# The version has no Debian revision, so the package is native and its one changelog is
# changelog.gz (a changelog.Debian.gz is for a package of someone else's program).
[[ "$version" != *-* ]] || fail "version $version has a Debian revision: the changelog's name is a native package's"
changelog="$root/usr/share/doc/kalvo/changelog.gz"
gzip -t "$changelog" || fail "changelog.gz is not a valid gzip file"
[[ "$(od -An -tu1 -j3 -N5 "$changelog" | tr -s ' ')" == " 0 0 0 0 0" ]] ||
    fail "changelog.gz keeps a name or a time (not gzip -n)"
[[ "$(gzip -dc "$changelog" | dpkg-parsechangelog -l- -SVersion)" == "$version" ]] ||
    fail "the changelog's entry is not for version $version"
check "changelog.gz: an entry for $version, named as a native package's"

# Lintian, Debian's package checker: no error; its warnings are listed here.
lintian_output=$(lintian --fail-on error "$deb" 2>/dev/null) ||
    fail "lintian finds errors in the package: $lintian_output"
# Nothing about the changelog or the copyright, which this script checks itself.
if grep -E 'changelog|copyright' <<<"$lintian_output"; then
    fail "lintian finds fault with the changelog or the copyright"
fi
while IFS= read -r line; do
    [[ -n "$line" ]] && echo "package-test: lintian: $line"
done <<<"$lintian_output"
check "lintian: no error ($(grep -c '^W:' <<<"$lintian_output" || true) warnings)"

# Every library the binary and its front-end modules are linked with comes from a package that
# Depends names: SDL2 and ncursesw come only through the modules.
modules=("$root/usr/lib/kalvo/frontends/kalvo-window.so" "$root/usr/lib/kalvo/frontends/kalvo-terminal.so")
for object in "$kalvo" "${modules[@]}"; do
    missing=$(ldd "$object" | grep 'not found' || true)
    [[ -z "$missing" ]] || fail "libraries of $(basename "$object") not found: $missing"
    for needed in $(objdump -p "$object" | awk '$1 == "NEEDED" {print $2}'); do
        library=$(ldd "$object" | awk -v n="$needed" '$1 == n && $2 == "=>" {print $3}')
        [[ -n "$library" ]] || fail "ldd does not find $needed of $(basename "$object")"
        owner=$(dpkg -S "$library" 2>/dev/null | head -n1 | cut -d: -f1 || true)
        [[ -n "$owner" ]] || owner=$(dpkg -S "$(readlink -f "$library")" 2>/dev/null |
            head -n1 | cut -d: -f1 || true)
        [[ -n "$owner" ]] || fail "no package owns $library"
        [[ "$depend_names" == *" $owner "* ]] ||
            fail "$needed of $(basename "$object") comes from $owner, which Depends lacks"
    done
done
objdump -p "$kalvo" | awk '$1 == "NEEDED" {print $2}' | grep -q -E 'SDL2|ncurses' &&
    fail "the binary itself is linked with SDL2 or ncursesw"
objdump -p "${modules[0]}" | grep -q 'NEEDED *libSDL2' || fail "kalvo-window.so needs no SDL2"
objdump -p "${modules[1]}" | grep -q 'NEEDED *libncursesw' ||
    fail "kalvo-terminal.so needs no ncursesw"
check "every library of the binary and its modules is in Depends; SDL2 and ncursesw only in the modules"

if command -v apt-get >/dev/null; then
    apt-get install --simulate -qq "$deb" >/dev/null || fail "apt-get cannot install $deb"
    check "apt-get install --simulate accepts the package"
fi

[[ "$("$kalvo" --version)" == "kalvo $version" ]] || fail "kalvo --version says '$("$kalvo" --version)'"
check "kalvo --version: kalvo $version"
"$kalvo" --help | grep -q -- '--lpt1' || fail "kalvo --help lists no --lpt1"
status=0
"$kalvo" --no-such-switch 2>"$work/bad.txt" || status=$?
[[ $status -eq 2 ]] || fail "a bad switch exits with $status, not 2"
check "kalvo --help, and a bad switch exits 2"

# The installed front-end modules: a run that shows neither the window nor the terminal (--version,
# a batch chart, --check, a headless run) loads neither SDL2 nor ncursesw; --window and
# --terminal find their module under lib/kalvo/frontends (and, with no display and no terminal
# here, end with the front-end's own reason).
host_libraries() {
    (cd "$work" && LD_DEBUG=files "$kalvo" "$@" </dev/null 2>&1 >/dev/null) |
        sed -n 's/.*file=\([^ ]*\) .*generating link map.*/\1/p' | grep -E 'SDL2|ncurses|tinfo' || true
}
example="$root/usr/share/kalvo/examples/SALES.DAT"
for run in "--version" "--render $example --png $work/bare.png" "--check $example" \
    "--headless --keys <Enter><Enter><Esc>"; do
    # shellcheck disable=SC2086 # the run's words
    loaded=$(host_libraries $run)
    [[ -z "$loaded" ]] || fail "kalvo ${run%% *} loads $loaded"
done
for run in "--window:no display" "--terminal:the terminal front-end needs a terminal"; do
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$kalvo" "${run%%:*}" </dev/null 2>"$work/frontend.txt" ||
        status=$?
    [[ $status -eq 2 ]] && grep -q "^kalvo: ${run#*:}" "$work/frontend.txt" ||
        fail "kalvo ${run%%:*} did not load its module: status $status, $(cat "$work/frontend.txt")"
done
check "--version, --render, --check and --headless load neither SDL2 nor ncursesw; --window and --terminal load their modules"

# The installed binary loads only the modules it was built with: one cut short is refused, in one
# line, before the system's loader sees it.
cp "${modules[1]}" "$work/terminal.so"
truncate -s 1000 "${modules[1]}"
status=0
"$kalvo" --terminal </dev/null 2>"$work/frontend.txt" || status=$?
cp "$work/terminal.so" "${modules[1]}"
[[ $status -eq 2 && $(wc -l <"$work/frontend.txt") -eq 1 ]] &&
    grep -q "^kalvo: the terminal's module .* is refused: it is 1000 bytes" "$work/frontend.txt" ||
    fail "a cut terminal module was not refused: status $status, $(cat "$work/frontend.txt")"
check "a module cut short is refused"

# The manual pages render without warnings.
man1="$root/usr/share/man/man1/kalvo.1.gz"
if command -v groff >/dev/null; then
    for page in "$man1" "$root/usr/share/man/man1/kalvo-desktop.1.gz"; do
        warnings=$(gzip -dc "$page" | groff -ww -man -z 2>&1)
        [[ -z "$warnings" ]] || fail "$(basename "$page") has warnings: $warnings"
    done
    gzip -dc "$man1" | groff -man -Tascii -P-bcou 2>/dev/null | grep -q '^EXIT STATUS' ||
        fail "the manual page has no EXIT STATUS"
    check "kalvo(1) and kalvo-desktop(1) render without warnings"
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/kalvo.desktop" ||
        fail "the desktop entry does not validate"
    check "kalvo.desktop validates"
fi

# A chart of an installed example, headless: the set-up (EGA, LPT1), the file, a shot of the
# chart screen, a print on the virtual printer, quit.
chart="$work/chart"
mkdir "$chart"
cp "$root/usr/share/kalvo/examples/SALES.DAT" "$chart/"
(cd "$chart" && "$kalvo" --headless \
    --keys '<Enter><Enter><Enter><Enter>sales<Enter>dat<shot chart>15' 2>/dev/null) ||
    fail "the headless chart ended with status $?"
tail -n1 "$chart/chart.txt" | grep -q '^1=Print  2=Rotate  3=Perspective  4=Save  5=Quit' ||
    fail "the shot shows no chart screen: $(tail -n1 "$chart/chart.txt")"
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }
[[ "$(png_size "$chart/chart.png")" == 640x350 ]] ||
    fail "chart.png is $(png_size "$chart/chart.png"), not 640x350"
[[ -s "$chart/kalvo-print-001.png" && -s "$chart/kalvo-print-001.pdf" ]] ||
    fail "the print left no kalvo-print-001.png and .pdf"
check "headless chart of the installed SALES.DAT, shot and printout"

# The batch chart of the same file: its first drawing is the picture the chart screen showed;
# two views are drawn as the chart screen's commands turn the chart, and printed into a
# directory of their own.
batch() {
    (cd "$chart" && "$kalvo" --render "$root/usr/share/kalvo/examples/SALES.DAT" "$@" \
        2>/dev/null) || fail "the batch chart $* ended with status $?"
}
batch --png first.png
# The batch picture is compressed smaller than the shot, so their rows are compared, not their
# bytes: the header and palette chunks, then the rows inflated and their filters ("none" and
# "up", the only two the program writes) undone.
same_pixels() {
    python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
def rows(path):
    data = open(path, "rb").read()
    at, head, image = 8, b"", b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IDAT":
            image += body
        elif kind != b"IEND":
            head += kind + body
        at += 12 + length
    width, height, depth = struct.unpack(">IIB", head[4:13])
    size = (width * depth + 7) // 8
    raw, previous, out = zlib.decompress(image), bytes(size), []
    for y in range(height):
        kind, row = raw[y * (size + 1)], raw[y * (size + 1) + 1:(y + 1) * (size + 1)]
        if kind == 2:
            row = bytes((a + b) & 0xFF for a, b in zip(row, previous))
        elif kind != 0:
            sys.exit(1)
        out.append(row)
        previous = row
    return head, out
sys.exit(0 if rows(sys.argv[1]) == rows(sys.argv[2]) else 1)
PY
}
same_pixels "$chart/first.png" "$chart/chart.png" ||
    fail "the batch chart's first drawing differs from the chart screen's shot"
batch --png views.png --view 30,18,0 --view 60,40,5 --print prints
[[ "$(png_size "$chart/views-2.png")" == 640x350 ]] || fail "no 640x350 views-2.png"
cmp -s "$chart/views-2.png" "$chart/views.png" && fail "the second view drew the first again"
[[ -s "$chart/prints/kalvo-print-002.png" && -s "$chart/prints/kalvo-print-002.pdf" ]] ||
    fail "the batch chart printed no second page into prints/"
check "batch chart (--render) of the installed SALES.DAT, two views printed"

# The vector pictures and the turning chart of the installed binary: an SVG and a PDF of the
# second view (the same bytes as a second run's), and an animated PNG of the screen's size.
batch --svg v.svg --pdf v.pdf --view 0,40,5 --view 60,40,5
[[ "$(head -c 5 "$chart/v-2.svg")" == "<?xml" && "$(head -c 5 "$chart/v-2.pdf")" == "%PDF-" ]] ||
    fail "no v-2.svg and v-2.pdf of the second view"
cp "$chart/v-2.svg" "$chart/again.svg"
cp "$chart/v-2.pdf" "$chart/again.pdf"
batch --svg v.svg --pdf v.pdf --view 0,40,5 --view 60,40,5
cmp -s "$chart/v-2.svg" "$chart/again.svg" && cmp -s "$chart/v-2.pdf" "$chart/again.pdf" ||
    fail "the vector pictures differ from one run to the next"
batch --animate turn.png --view 0,40,5
grep -q acTL "$chart/turn.png" || fail "turn.png is not an animated PNG"
[[ "$(png_size "$chart/turn.png")" == 640x350 ]] || fail "turn.png is $(png_size "$chart/turn.png")"
check "vector pictures (--svg, --pdf) and the turning chart (--animate) of the installed SALES.DAT"

# The checker reads an installed example as the program does: its one warning is the row axis
# title that the chart cuts to its panel.
sales="$root/usr/share/kalvo/examples/SALES.DAT"
report=$("$kalvo" --check "$sales") ||
    fail "kalvo --check of the installed SALES.DAT ended with status $?"
expected="$sales:3:1: warning: axis title 'Quarter 1986' is cut to fit its panel along 3 rows: the chart draws 'QUARTER'
$sales: would chart 3 rows by 3 columns, scale 0 to 40 in steps of 10, prefix '\$', suffix 'K' (1 warning)"
[[ "$report" == "$expected" ]] || fail "kalvo --check of the installed SALES.DAT says: $report"
check "kalvo --check of the installed SALES.DAT"

# The desktop launcher: run in the documents folder, the examples copied there the first time
# only (a folder that already holds a data file gets none).
home="$work/home"
mkdir -p "$home/Documents"
launch() {
    (cd "$work" && HOME="$home" XDG_CONFIG_HOME="$home/.config" "$root/usr/bin/kalvo-desktop" \
        --headless --keys "$1" 2>/dev/null)
}
# The first start asks for the set-up; the second finds kalvo.sys.
launch '<Enter><Enter><Enter><Enter>sales<Enter>dat<shot chart>5' || fail "the launcher's run ended with status $?"
for example in "$top"/examples/*.DAT; do
    [[ -f "$home/Documents/$(basename "$example")" ]] ||
        fail "the launcher did not copy $(basename "$example") to the documents folder"
done
[[ -f "$home/Documents/kalvo.sys" && -f "$home/Documents/chart.png" ]] ||
    fail "the launcher did not run kalvo in the documents folder"
rm "$home/Documents/SALES.DAT" "$home/Documents/chart.png"
launch '<Enter><Enter>budget<Enter>dat<shot chart>5' || fail "the launcher's second run ended with status $?"
[[ ! -e "$home/Documents/SALES.DAT" && -f "$home/Documents/chart.png" ]] ||
    fail "the launcher copied the examples again into a folder with data files"
check "kalvo-desktop runs in ~/Documents and copies the examples on the first start"

echo "package-test: all checks passed for $(basename "$deb")"
echo "package-test: $passed passed, 0 failed"
