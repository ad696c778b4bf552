#!/usr/bin/env bash
# Plants realistic faults of the program's own, each alone in a copy of the tree, builds the copy
# (a Debug build, without the benchmarks) and runs the tests on it, to show which faults the tests
# catch. A tool for judging the tests, not a gate: it counts faults caught, never tests.
#   mutants.sh [-j JOBS] [--browser] [--keep] [--list] [ROW...]
#     -j JOBS    copies built and tested at once (default 3); each takes its share of the cores
#     --browser  also run the tests labelled browser (left out by default: they take minutes)
#     --keep     keep the copies and their logs (their folder is printed)
#     --list     print the table's rows, numbered, and stop
#     ROW...     only these rows, by number
# It ends with status 0 when every fault was caught, 1 otherwise, 2 for a wrong row or argument.
# Every row's text must be in its file exactly once: a row that no longer matches the code is an
# error before anything is built. The tree's tracked files (and new ones not ignored) are copied
# as they stand, uncommitted changes included. A run without any fault is made too; tests that
# fail in it are named and do not count as catching a fault, nor does a test that passes when it
# runs again alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# The table: a name, the file, the exact text, the faulty text.
names=() files=() texts=() faults=()
row() {
    names+=("$1")
    files+=("$2")
    texts+=("$3")
    faults+=("$4")
}
row "a scale of exactly 1000 steps refused" src/datafile/datafile.cpp \
    'maximum / step > MAX_SCALE_STEPS' \
    'maximum / step >= MAX_SCALE_STEPS'
row "the capture file not written at a page's form feed" src/pc/fxprinter.cpp \
    'if (pageEnd || captureBlocked_ || captured_.size() >= CAPTURE_PAGE_LIMIT_BYTES)' \
    'if (captureBlocked_ || captured_.size() >= CAPTURE_PAGE_LIMIT_BYTES)'
row "a printer command not handed a page at its form feed" src/pc/pipesink.cpp \
    'if (pending_.full() || byte == 0x0C) flush();' \
    'if (pending_.full()) flush();'
row "a printer file not written at a page's form feed" src/pc/printer.cpp \
    "if ((!regular_ || pending_.full() || byte == '\\f') && !drain()) return FAILED;" \
    'if ((!regular_ || pending_.full()) && !drain()) return FAILED;'
row "EGA colours 9 and 10 swapped" src/frontends/common/palette.cpp \
    '0x555555, 0x5555FF, 0x55FF55,' \
    '0x555555, 0x55FF55, 0x5555FF,'
row "the turned x of a vertex rounded three times" src/view/projection.cpp \
    'float x1 = static_cast<float>(dx * hc - dz * hs + cx);' \
    'float x1 = dx * static_cast<float>(hc) - dz * static_cast<float>(hs) + static_cast<float>(cx);'
row "a reply cut short waited for 50 ms, not a second" src/frontends/terminal/probe.cpp \
    'auto wait = scanner.escapeOnly() ? Clock::duration(ESCAPE_WAIT) : SEQUENCE_WAIT;' \
    'auto wait = Clock::duration(ESCAPE_WAIT);'
row "a scale number's finding placed from where its search began" src/batch/check.cpp \
    'size_t offset = found == nullptr ? 0 : static_cast<size_t>(found - line);' \
    'size_t offset = found == nullptr ? 0 : static_cast<size_t>(found - (line + from));'
row "a file (setup, shots, pictures) written in place, not by temporary and rename" \
    src/pc/savedfiles.cpp \
    '        if (file.create(folderOf(path), nameOf(path), error, mode) && write(file.fd(), error) &&
            file.close(path, sync, error) && file.replace(path, error))
            return true;' \
    '        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        if (fd >= 0 && write(fd, error) && ::close(fd) == 0) return true;'
row "running out of memory not caught at the top" src/main.cpp \
    '    } catch (const std::bad_alloc&) {
        // Memory ran out' \
    '    } catch (const std::length_error&) {
        // Memory ran out'
row "a title line of 15 columns refused" src/datafile/datafile.cpp \
    'if (count - 1 > MAX_COLUMNS)' \
    'if (count - 1 >= MAX_COLUMNS)'
row "a text that fills its field refused" src/datafile/datafile.cpp \
    'if (tooLong || std::strlen(text) > capacity)' \
    'if (tooLong || std::strlen(text) >= capacity)'
row "an angle of 90 refused" src/shell/rotate.cpp \
    'if (value <= 90) return value;' \
    'if (value < 90) return value;'
row "a point on the eye plane divided by 0" src/view/projection.cpp \
    'if (!(depth > 0.0)) depth = EYE_PLANE_GUARD_DEPTH;' \
    'if (depth < 0.0) depth = EYE_PLANE_GUARD_DEPTH;'
row "a scale of 15.5 steps not warned about" src/batch/check.cpp \
    'if (steps >= CHART_MAX_SCALE_STEPS + 1) {' \
    'if (steps > CHART_MAX_SCALE_STEPS + 1) {'

row "a module of another version taken by the binary" src/frontends/frontend_module.cpp \
    'if (moduleVersion != KALVO_MODULE_VERSION) {' \
    'if (moduleVersion == 0) {'
row "a module taking a table of another size" src/pc/module_machine.cpp \
    'calls->size != sizeof(PcMachineCalls))' \
    'calls->size < sizeof(PcMachineCalls))'
jobs=3 browser=false keep=false list=false chosen=()
while (($#)); do
    case "$1" in
    -j) jobs=$2; shift ;;
    -j*) jobs=${1#-j} ;;
    --browser) browser=true ;;
    --keep) keep=true ;;
    --list) list=true ;;
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    [0-9]*) chosen+=("$1") ;;
    *) echo "mutants.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "mutants.sh: -j needs a number" >&2; exit 2; }

count=${#names[@]}
if $list; then
    for ((i = 0; i < count; i++)); do printf '%2d  %s  (%s)\n' $((i + 1)) "${names[i]}" "${files[i]}"; done
    exit 0
fi
((${#chosen[@]})) || chosen=($(seq 1 "$count"))

# Replaces the one occurrence of text in file by fault; fails when text is not there exactly once.
plant() {
    local file=$1 text=$2 fault=$3 content rest
    IFS= read -r -d '' content <"$file" || true
    rest=${content#*"$text"}
    if [[ $rest == "$content" ]]; then
        echo "not found" && return 1
    elif [[ $rest == *"$text"* ]]; then
        echo "found more than once" && return 1
    fi
    printf '%s' "${content%%"$text"*}$fault$rest" >"$file"
}

# Every chosen row must match the tree as it stands.
bad=0
for n in "${chosen[@]}"; do
    i=$((n - 1))
    if ((i < 0 || i >= count)); then
        echo "mutants.sh: there is no row $n" >&2
        exit 2
    fi
    copy=$(mktemp)
    cp "$top/${files[i]}" "$copy"
    if ! why=$(plant "$copy" "${texts[i]}" "${faults[i]}"); then
        echo "mutants.sh: row $n (${names[i]}): its text is $why in ${files[i]}" >&2
        bad=1
    fi
    rm -f "$copy"
done
((bad == 0)) || exit 2

work=$(mktemp -d /tmp/kalvo-mutants-XXXXXX)
$keep || trap 'rm -rf "$work"' EXIT
cores=$(nproc)
share=$(((cores + jobs - 1) / jobs))
labels=()
$browser || labels=(-LE browser)

# The tasks: 0 is the tree without a fault, then the chosen rows. Each copy takes every jobs-th.
tasks=(0 "${chosen[@]}")
echo "mutants.sh: ${#chosen[@]} faults, $jobs copies of $share cores each, in $work" \
    "$($browser || echo '(browser tests left out)')"

# Builds and tests the tasks of one copy, one after another: the copy is built once in full, then
# again after each fault is planted and after each is taken out, so that only what changed is
# built again.
runCopy() {
    local slot=$1 tree="$work/copy$1" log="$work/copy$1.log" task i file
    mkdir -p "$tree"
    (cd "$top" && git ls-files -z --cached --others --exclude-standard |
        tar --null --ignore-failed-read -T - -cf -) 2>/dev/null | tar -xf - -C "$tree"
    if ! cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Debug -DKALVO_BENCH=OFF \
        >"$log" 2>&1; then
        for ((task = slot; task < ${#tasks[@]}; task += jobs)); do
            echo "error" >"$work/result${tasks[task]}"
        done
        return
    fi
    for ((task = slot; task < ${#tasks[@]}; task += jobs)); do
        local n=${tasks[task]} result="$work/result${tasks[task]}"
        file=""
        if ((n > 0)); then
            i=$((n - 1))
            file="$tree/${files[i]}"
            cp "$file" "$file.unchanged"
            plant "$file" "${texts[i]}" "${faults[i]}" >/dev/null
        fi
        echo "== task $n" >>"$log"
        local failed="$tree/build/Testing/Temporary/LastTestsFailed.log" first=()
        rm -f "$failed"
        if ! cmake --build "$tree/build" -j"$share" >>"$log" 2>&1; then
            echo "error" >"$result"
        else
            (cd "$tree/build" && ctest -j"$share" ${labels[@]+"${labels[@]}"} --timeout 300 \
                >>"$log" 2>&1) || true
            # A test that fails only once (a timing-sensitive one on a loaded machine) is not
            # taken as catching the fault: the failed ones run again, alone.
            local again="$work/again${tasks[task]}"
            rm -f "$again"
            [[ -f $failed ]] && mapfile -t first < <(cut -d: -f2- "$failed" | sed 's/  #.*//')
            if ((${#first[@]})); then
                (cd "$tree/build" && ctest --rerun-failed --timeout 300 >"$again" 2>&1) || true
                { echo "== task $n: failed tests again" && cat "$again"; } >>"$log"
            fi
            rm -f "$failed"
            {
                echo "tested"
                # ctest's list: "<tab>  17 - Suite.Name (Failed)".
                if [[ -f $again ]]; then
                    sed -n '/The following tests FAILED:/,$p' "$again" |
                        sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\) ([^()]*)$/\1/p' |
                        sed 's/  #.*//; s/^/again /'
                fi
                ((${#first[@]} == 0)) || printf 'once %s\n' "${first[@]}"
            } >"$result"
        fi
        if [[ -n $file ]]; then
            cat "$file.unchanged" >"$file"
            rm -f "$file.unchanged"
            touch "$file"
        fi
    done
}

for ((slot = 0; slot < jobs && slot < ${#tasks[@]}; slot++)); do
    runCopy "$slot" &
done
wait

failingAnyway=()
if [[ $(head -n1 "$work/result0" 2>/dev/null) != tested ]]; then
    echo "mutants.sh: the tree without a fault does not build:" >&2
    tail -n 20 "$work/copy0.log" >&2
    exit 1
fi
mapfile -t failingAnyway < <(sed -n 's/^once //p' "$work/result0")
if ((${#failingAnyway[@]})); then
    echo "failing without any fault (not counted as catching one): ${failingAnyway[*]}"
fi

caught=0 total=0
for n in "${chosen[@]}"; do
    i=$((n - 1))
    total=$((total + 1))
    status=$(head -n1 "$work/result$n" 2>/dev/null || echo error)
    if [[ $status != tested ]]; then
        printf '%2d  error   %s: the copy with this fault does not build\n' "$n" "${names[i]}"
        continue
    fi
    by=() once=()
    while IFS= read -r test; do
        [[ " ${failingAnyway[*]} " == *" $test "* ]] && continue
        by+=("$test")
    done < <(sed -n 's/^again //p' "$work/result$n")
    while IFS= read -r test; do
        [[ " ${failingAnyway[*]} " == *" $test "* || " ${by[*]} " == *" $test "* ]] && continue
        once+=("$test")
    done < <(sed -n 's/^once //p' "$work/result$n")
    note=""
    ((${#once[@]})) && note=" (failed once only, not counted: ${once[*]})"
    if ((${#by[@]})); then
        caught=$((caught + 1))
        printf '%2d  caught  %s (%s), by %s%s\n' "$n" "${names[i]}" "${files[i]}" "${by[*]}" "$note"
    else
        printf '%2d  missed  %s (%s)%s\n' "$n" "${names[i]}" "${files[i]}" "$note"
    fi
done
echo "$caught of $total faults caught"
$keep && echo "copies and logs kept in $work"
((caught == total))
