#!/usr/bin/env bash
# Checks that each part of the program includes only the parts below it (docs/architecture.md
# draws the layers), that no folders include each other in a circle (model/ and lettering/, the
# display list and the labels written into it, excepted), and that the host libraries appear only
# in the front-ends. Prints every include and circle that breaks a rule and fails; silent when all
# is well.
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
    view) echo "model lettering datafile textscreen pc" ;;
    print) echo "view model lettering datafile textscreen pc" ;;
    shell) echo "view print model lettering datafile textscreen pc" ;;
    frontends) echo "pc" ;;
    frontend-table) echo "batch frontends pc" ;;
    batch | .) echo "*" ;;
    *) echo "?" ;;
    esac
}

# The layer of a folder: its first name, but for the files directly in frontends/ (the front-end
# table, its switches and the module loader), which choose among every front-end, the batch
# chart's among them, and form a layer of their own above them.
layerOf() {
    if [[ "$1" == frontends ]]; then echo frontend-table; else echo "${1%%/*}"; fi
}

# The host libraries, in either kind of include: only a front-end may use them.
host='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|cairo|n?curses|term\.h|zlib\.h|X11/|emscripten)'
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'

# Reads "FROM TO" lines, one for each include of a file in folder FROM of a file in folder TO, and
# prints the circles it finds, at least one wherever folders include each other round, each as
# "circle: A -> B -> A" from its first name in sort order. model/ and lettering/ count as one
# folder, so that their circle is the one allowed and any other through them is still found.
circles() {
    awk '
    function name(folder) { return folder == "model" || folder == "lettering" ? "model+lettering" : folder }
    # Depth first; an include of a folder still on the path closes a circle: stack[s..depth].
    function visit(n,    i, k, m, s, f, j, list, cycle) {
        state[n] = 1
        stack[++depth] = n
        k = split(out[n], list, " ")
        for (i = 1; i <= k; i++) {
            m = list[i]
            if (state[m] == 0) {
                visit(m)
                continue
            }
            if (state[m] != 1) continue
            for (s = depth; stack[s] != m; s--) {}
            f = s
            for (j = s + 1; j <= depth; j++) if (stack[j] < stack[f]) f = j
            cycle = stack[f]
            for (j = f + 1; j <= depth; j++) cycle = cycle " -> " stack[j]
            for (j = s; j < f; j++) cycle = cycle " -> " stack[j]
            print "circle: " cycle " -> " stack[f]
        }
        depth--
        state[n] = 2
    }
    NF == 2 {
        from = name($1); to = name($2)
        if (!(from in state)) { state[from] = 0; order[++count] = from }
        if (!(to in state)) { state[to] = 0; order[++count] = to }
        if (from != to && !((from, to) in edge)) { edge[from, to] = 1; out[from] = out[from] " " to }
    }
    END { for (i = 1; i <= count; i++) if (state[order[i]] == 0) visit(order[i]) }
    '
}

check() {
    local status=0 file folder layer may line target used found
    # The includes from folder to folder, once between the layers (src/'s own folders) and once
    # between the folders themselves, where a circle inside one layer shows.
    local layerEdges="" folderEdges=""
    cd "$1"
    while IFS= read -r file; do
        folder=$(dirname "$file")
        folder=${folder#./}
        layer=$(layerOf "$folder")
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
            used=$(layerOf "$(dirname "$target")")
            layerEdges+="$layer $used"$'\n'
            folderEdges+="$folder $(dirname "$target")"$'\n'
            [[ "$used" == "$layer" || "$may" == "*" || " $may " == *" $used "* ]] && continue
            echo "$file: includes \"$target\": $layer may not use $used"
            status=1
        done < <(grep -E "$include" "$file" || true)
        if [[ "$layer" != frontends && "$layer" != frontend-table ]] && grep -qE "$host" "$file"; then
            echo "$file: includes a host library: only a front-end may"
            status=1
        fi
    done < <(find . \( -name '*.cpp' -o -name '*.h' \) | sort)
    found=$({
        circles <<<"$layerEdges"
        circles <<<"$folderEdges"
    } | sort -u)
    if [[ -n "$found" ]]; then
        sed 's/$/: folders may not include each other in a circle (only model\/ and lettering\/ may)/' <<<"$found"
        status=1
    fi
    [[ $status -eq 0 ]] || echo "layering check failed: see docs/architecture.md for which layer may use which"
    return $status
}

# Each case plants one include in a copy of src/ and expects the check to name it, and the circle
# it closes where it closes one.
self_test() {
    local failed=0 planted expect circle output
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    while IFS='|' read -r planted line expect circle; do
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
        elif [[ -n "$circle" ]] && ! grep -qF "$circle: " <<<"$output"; then
            echo "self-test: FAIL: the check did not name the $circle that $line in $planted closes:"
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
frontends/headless/headless.cpp|#include "frontends/frontend.h"|includes "frontends/frontend.h": frontends may not use frontend-table|circle: frontend-table -> frontends -> frontend-table
view/render.cpp|#include "print/printout.h"|includes "print/printout.h": view may not use print|circle: print -> view -> print
datafile/datafile.cpp|#include "lettering/labels.h"|includes "lettering/labels.h": datafile may not use lettering|circle: datafile -> model+lettering -> datafile
pc/keyboard.cpp|#include <SDL.h>|includes a host library
view/render.cpp|  #  include <cairo.h>|includes a host library
shell/screen.cpp|#include "zlib.h"|includes a host library
gadgets/gadget.cpp|#include "pc/video.h"|the folder 'gadgets' has no place
EOF
    # The same rules pass a small tree that keeps to them, model/ and lettering/ using each other
    # included, so the failures above are not the check failing on everything.
    rm -rf "$work/src"
    mkdir -p "$work/src"/{pc,datafile,model,lettering,view,shell,frontends/sdl,frontends/common,batch}
    echo '#include <cstdio>' >"$work/src/pc/video.h"
    echo '#include <vector>' >"$work/src/datafile/datafile.h"
    printf '#include "datafile/datafile.h"\n#include "lettering/labels.h"\n' >"$work/src/model/chart.h"
    echo '#include "model/chart.h"' >"$work/src/lettering/labels.h"
    printf '#include "model/chart.h"\n#include "pc/video.h"\n' >"$work/src/view/render.h"
    echo '#include "view/render.h"' >"$work/src/shell/screen.h"
    echo '#include "pc/video.h"' >"$work/src/frontends/common/png.h"
    printf '#include <SDL.h>\n#include "frontends/common/png.h"\n' >"$work/src/frontends/sdl/window.cpp"
    echo '#include "shell/screen.h"' >"$work/src/batch/batch.cpp"
    printf '#include "frontends/sdl/window.h"\n#include "shell/screen.h"\n' >"$work/src/main.cpp"
    if output=$(bash "$here/check-layers.sh" "$work/src"); then
        echo "self-test: ok: a tree that keeps to the layers passes"
    else
        echo "self-test: FAIL: a tree that keeps to the layers fails:"
        echo "$output"
        failed=1
    fi
    # Two folders of one layer that include each other break no layer rule: the circle alone
    # fails the check.
    echo '#include "frontends/sdl/window.h"' >>"$work/src/frontends/common/png.h"
    if output=$(bash "$here/check-layers.sh" "$work/src"); then
        echo "self-test: FAIL: the check passed a circle inside frontends/"
        failed=1
    elif [[ "$(grep -c . <<<"$output")" != 2 ]] ||
        ! grep -qF "circle: frontends/common -> frontends/sdl -> frontends/common: " <<<"$output"; then
        echo "self-test: FAIL: the check did not name the circle inside frontends/ alone:"
        echo "$output"
        failed=1
    else
        echo "self-test: ok: a circle inside one layer fails the check"
    fi
    return $failed
}

if [[ "${1:-}" == --self-test ]]; then
    self_test
else
    check "${1:-$here/../src}"
fi
