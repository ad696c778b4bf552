#!/usr/bin/env bash
# Checks that each part of the program includes only the parts below it (docs/architecture.md
# draws the layers), and that the host libraries appear only in the front-ends. Prints every
# include that breaks a rule and fails; silent when all is well.
#   check-layers.sh [SRC]      checks SRC (default: the tree's src/)
#   check-layers.sh --self-test  shows on copies of src/ that a wrong include makes the check fail
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# The folders a folder's files may include, besides their own; "*" is every folder.
allowed() {
    case "$1" in
    pc | datafile) echo "" ;;
    model) echo "datafile lettering" ;;
    lettering) echo "datafile model" ;;
    textscreen) echo "pc" ;;
    view | print) echo "view print model lettering datafile textscreen pc" ;;
    shell) echo "view print model lettering datafile textscreen pc" ;;
    frontends) echo "pc" ;;
    batch | .) echo "*" ;;
    *) echo "?" ;;
    esac
}

# The host libraries, in either kind of include: only a front-end may use them.
host='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|cairo|n?curses|term\.h|zlib\.h|X11/|emscripten)'
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'

check() {
    local status=0 file layer may line target used
    cd "$1"
    while IFS= read -r file; do
        layer=$(dirname "$file")
        layer=${layer#./}
        layer=${layer%%/*}
        may=$(allowed "$layer")
        if [[ "$may" == "?" ]]; then
            echo "$file: the folder '$layer' has no place in the layers"
            status=1
            continue
        fi
        while IFS= read -r line; do
            [[ "$line" =~ $include ]] || continue
            target=${BASH_REMATCH[1]}
            # A bare name is a file beside the includer.
            [[ "$target" == */* ]] || continue
            used=${target%%/*}
            [[ "$used" == "$layer" || "$may" == "*" || " $may " == *" $used "* ]] && continue
            echo "$file: includes \"$target\": $layer may not use $used"
            status=1
        done < <(grep -E "$include" "$file" || true)
        if [[ "$layer" != frontends ]] && grep -qE "$host" "$file"; then
            echo "$file: includes a host library: only a front-end may"
            status=1
        fi
    done < <(find . \( -name '*.cpp' -o -name '*.h' \) | sort)
    [[ $status -eq 0 ]] || echo "layering check failed: see docs/architecture.md for which layer may use which"
    return $status
}

# Each case plants one include in a copy of src/ and expects the check to name it.
self_test() {
    local failed=0 planted expect output
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    while IFS='|' read -r planted line expect; do
        rm -rf "$work/src"
        cp -r "$here/../src" "$work/src"
        mkdir -p "$work/src/$(dirname "$planted")"
        echo "$line" >>"$work/src/$planted"
        if output=$(bash "$here/check-layers.sh" "$work/src"); then
            echo "self-test: FAIL: the check passed with $line in $planted"
            failed=1
        elif ! grep -qF "./$planted: $expect" <<<"$output"; then
            echo "self-test: FAIL: the check did not name $line in $planted:"
            echo "$output"
            failed=1
        else
            echo "self-test: ok: $line in $planted fails the check"
        fi
    done <<'EOF'
model/chart.cpp|#include "shell/screen.h"|includes "shell/screen.h": model may not use shell
pc/video.cpp|#include "view/render.h"|includes "view/render.h": pc may not use view
datafile/datafile.h|#include "pc/files.h"|includes "pc/files.h": datafile may not use pc
frontends/sdl/window.cpp|#include "print/printout.h"|includes "print/printout.h": frontends may not use print
pc/keyboard.cpp|#include <SDL.h>|includes a host library
view/render.cpp|  #  include <cairo.h>|includes a host library
shell/screen.cpp|#include "zlib.h"|includes a host library
gadgets/gadget.cpp|#include "pc/video.h"|the folder 'gadgets' has no place
EOF
    # The same rules pass a small tree that keeps to them, so the failures above are not the
    # check failing on everything.
    rm -rf "$work/src"
    mkdir -p "$work/src"/{pc,datafile,model,view,shell,frontends/sdl,batch}
    echo '#include <cstdio>' >"$work/src/pc/video.h"
    echo '#include <vector>' >"$work/src/datafile/datafile.h"
    echo '#include "datafile/datafile.h"' >"$work/src/model/chart.h"
    printf '#include "model/chart.h"\n#include "pc/video.h"\n' >"$work/src/view/render.h"
    echo '#include "view/render.h"' >"$work/src/shell/screen.h"
    printf '#include <SDL.h>\n#include "pc/video.h"\n' >"$work/src/frontends/sdl/window.cpp"
    echo '#include "shell/screen.h"' >"$work/src/batch/batch.cpp"
    printf '#include "frontends/sdl/window.h"\n#include "shell/screen.h"\n' >"$work/src/main.cpp"
    if output=$(bash "$here/check-layers.sh" "$work/src"); then
        echo "self-test: ok: a tree that keeps to the layers passes"
    else
        echo "self-test: FAIL: a tree that keeps to the layers fails:"
        echo "$output"
        failed=1
    fi
    return $failed
}

if [[ "${1:-}" == --self-test ]]; then
    self_test
else
    check "${1:-$here/../src}"
fi
