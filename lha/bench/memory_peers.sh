#!/usr/bin/env bash
# Peak memory (maximum resident set size) and wall time of whole commands, unlha against the peer
# LHA tools, side by side.
#
#   memory_peers.sh [list|many-json|many-t|many-x|many]      (default: list)
#
# The many-* modes work on an archive of 100,000 small entries in 1,000 folders (written once by
# unlha itself under $BENCH_DIR): "list" lists it with unlha, lhasa, bsdtar and 7-Zip,
# "many-json" the same with `unlha l --json`, "many-t" tests every entry (bsdtar, which has no
# test, decodes to stdout), "many-x" extracts it into an empty folder; "many" runs the four.
# Each round runs every tool once, one tool later each round, RUNS rounds; a row shows its
# largest peak resident size, its median wall time, and the ratios of both to the best peer's
# (above 1 means more than the peer). Output goes to /dev/null, not to a terminal.
# "trees-a", "trees-x" and "trees-t" add, extract and test two trees: the mixed tree of real
# files under /usr (share/doc and include, some 15,000 files and 300 MB, whatever this machine
# holds there) and the 10,000 small files of the benchmark corpus (make_corpus.py, shared with
# peers.sh); "trees" runs the three. "trees-a" writes with unlha (every core and -j1) and jlha,
# the only peer that writes LHA (its figures include its Java VM); the others read each tree's
# archive, written once by unlha.
# Each mode is a function below; a new one needs a function and a line in main().
#
# Environment: UNLHA (default: build/release, then build/dev), RUNS (default 3), BENCH_DIR
# (default build/bench in the repository), MIXED_ROOT (default /usr) and MIXED (default
# "share/doc include"): the mixed tree's folder and the inputs named in it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=bench_lib.sh source-path=SCRIPTDIR
source "$here/bench_lib.sh"
bench_dir=${BENCH_DIR:-$root/build/bench}
corpus=$bench_dir/corpus
runs=${RUNS:-3}

# rounds LABEL COMMAND [LABEL COMMAND]...: RUNS rounds, each running every COMMAND (a shell
# text) once, one later each round, with one line "LABEL KB SECONDS" per run into $samples. A
# command runs in $work, emptied before each run. A result other than 0 and $accepted (if set)
# stops the script.
rounds() {
    local labels=() commands=() round i k status
    while (($#)); do
        labels+=("$1")
        commands+=("$2")
        shift 2
    done
    local n=${#labels[@]}
    for ((round = 0; round < runs; ++round)); do
        for ((i = 0; i < n; ++i)); do
            k=$(((i + round) % n))
            rm -rf "$work" && mkdir -p "$work"
            status=0
            (cd "$work" && /usr/bin/time -f "${labels[k]} %M %e" -a -o "$samples" \
                sh -c "exec ${commands[k]}" > /dev/null 2>&1) || status=$?
            if ((status != 0)) && [[ $status != "${accepted:-}" ]]; then
                echo "failed (result $status): ${commands[k]}" >&2
                exit 1
            fi
        done
    done
}

# The rows of $samples: largest peak, median time, ratios to the best peer.
report() {
    python3 - "$1" "$samples" <<'PY'
import statistics, sys
label, path = sys.argv[1], sys.argv[2]
peak, times = {}, {}
for line in open(path):
    if line.startswith("Command exited"):  # time's note of an accepted result
        continue
    tool, kb, seconds = line.split()
    peak[tool] = max(peak.get(tool, 0), int(kb))
    times.setdefault(tool, []).append(float(seconds))
median = {t: statistics.median(v) for t, v in times.items()}
peers = [t for t in peak if not t.startswith("unlha")]
least = min(peak[t] for t in peers)
fastest = min(median[t] for t in peers)
for tool in peak:
    print(f"{label:<14} {tool:<11} {peak[tool] / 1024:8.1f} MB {peak[tool] / least:6.2f}x"
          f"   {median[tool] * 1000:8.0f} ms {median[tool] / max(fastest, 0.001):6.2f}x")
PY
}

# The archive of 100,000 small entries, made once.
many_archive() {
    local unlha=$1 archive=$bench_dir/many.lzh
    if [[ ! -f $archive ]]; then
        local src=$bench_dir/many-src
        echo "making $archive ..." >&2
        rm -rf "$src" && mkdir -p "$src"
        python3 - "$src" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(1000):
    folder = os.path.join(root, f"dir{d:04d}")
    os.makedirs(folder)
    for f in range(100):
        with open(os.path.join(folder, f"file_{f:03d}.txt"), "w") as out:
            out.write(f"content {d} {f}\n" * 3)
PY
        (cd "$src" && "$unlha" a "$archive.tmp" dir* > /dev/null)
        mv "$archive.tmp" "$archive"
        rm -rf "$src"
    fi
    # Read once, so that no tool pays for the first read from disk.
    cat "$archive" > /dev/null
    echo "$archive"
}

bench_list() {
    local unlha=$1 archive
    archive=$(many_archive "$unlha")
    echo "== listing 100,000 entries (peak resident size, median wall time; ratios to the best peer's)"
    : > "$samples"
    rounds unlha "'$unlha' l '$archive'" lhasa "lhasa l '$archive'" \
        bsdtar "bsdtar -tvf '$archive'" 7zip "7zz l '$archive'"
    report "list 100k"
}

bench_json() {
    local unlha=$1 archive
    archive=$(many_archive "$unlha")
    echo "== listing 100,000 entries as JSON Lines (unlha l --json; the peers' plain lists)"
    : > "$samples"
    rounds unlha-json "'$unlha' l --json '$archive'" lhasa "lhasa l '$archive'" \
        bsdtar "bsdtar -tvf '$archive'" 7zip "7zz l '$archive'"
    report "json 100k"
}

bench_test() {
    local unlha=$1 archive
    archive=$(many_archive "$unlha")
    echo "== testing 100,000 entries (bsdtar: decoding to stdout)"
    : > "$samples"
    rounds unlha "'$unlha' t '$archive'" unlha-j1 "'$unlha' t -j1 '$archive'" \
        lhasa "lhasa t '$archive'" bsdtar "bsdtar -xOf '$archive'" 7zip "7zz t '$archive'"
    report "t 100k"
}

bench_extract() {
    local unlha=$1 archive
    archive=$(many_archive "$unlha")
    echo "== extracting 100,000 entries into an empty folder"
    : > "$samples"
    rounds unlha "'$unlha' x '$archive'" unlha-j1 "'$unlha' x -j1 '$archive'" \
        lhasa "lhasa x '$archive'" bsdtar "bsdtar -xf '$archive'" 7zip "7zz x -y '$archive'"
    report "x 100k"
}

# The 10,000-file tree, made on first use.
make_corpus() {
    if [[ ! -f $corpus/.done ]]; then
        echo "making the corpus in $corpus ..." >&2
        rm -rf "$corpus"
        python3 "$here/make_corpus.py" "$corpus"
        touch "$corpus/.done"
    fi
}

# The trees-* modes' trees: "NAME FOLDER INPUTS..." lines, the inputs named inside the folder.
trees() {
    echo "mixed ${MIXED_ROOT:-/usr} ${MIXED:-share/doc include}"
    echo "small $corpus/small $(cd "$corpus/small" && echo *)"
}

# The archive of a tree, written once by unlha.
tree_archive() {
    local unlha=$1 name=$2 folder=$3
    shift 3
    local archive=$bench_dir/memory-$name.lzh
    if [[ ! -f $archive ]]; then
        echo "making $archive ..." >&2
        (cd "$folder" && "$unlha" a "$archive.tmp" "$@" > /dev/null)
        mv "$archive.tmp" "$archive"
    fi
    echo "$archive"
}

bench_trees_add() {
    local unlha=$1 name folder inputs
    echo "== adding a tree to a new archive (jlha: the only peer that writes LHA)"
    while read -r name folder inputs; do
        : > "$samples"
        rounds unlha "env -C '$folder' '$unlha' a '$work/new.lzh' $inputs" \
            unlha-j1 "env -C '$folder' '$unlha' a -j1 '$work/new.lzh' $inputs" \
            jlha "env -C '$folder' jlha a2o5q '$work/new.lzh' $inputs"
        report "a $name"
    done < <(trees)
}

bench_trees_extract() {
    local unlha=$1 name folder inputs archive
    echo "== extracting a tree's archive into an empty folder"
    while read -r name folder inputs; do
        # shellcheck disable=SC2086  # the inputs are words
        archive=$(tree_archive "$unlha" "$name" "$folder" $inputs)
        : > "$samples"
        # unlha refuses the mixed tree's links that lead out of it (to /etc/alternatives):
        # result 8, the rest extracted.
        accepted=8
        rounds unlha "'$unlha' x '$archive'" unlha-j1 "'$unlha' x -j1 '$archive'" \
            lhasa "lhasa x '$archive'" bsdtar "bsdtar -xf '$archive'" 7zip "7zz x -y '$archive'"
        accepted=
        report "x $name"
    done < <(trees)
}

bench_trees_test() {
    local unlha=$1 name folder inputs archive
    echo "== testing a tree's archive (bsdtar: decoding to stdout)"
    while read -r name folder inputs; do
        # shellcheck disable=SC2086  # the inputs are words
        archive=$(tree_archive "$unlha" "$name" "$folder" $inputs)
        : > "$samples"
        rounds unlha "'$unlha' t '$archive'" unlha-j1 "'$unlha' t -j1 '$archive'" \
            lhasa "lhasa t '$archive'" bsdtar "bsdtar -xOf '$archive'" 7zip "7zz t '$archive'"
        report "t $name"
    done < <(trees)
}

main() {
    local mode=${1:-list}
    case $mode in
        list | many-json | many-t | many-x | many | trees-a | trees-x | trees-t | trees) ;;
        *)
            echo "usage: $0 [list|many-json|many-t|many-x|many|trees-a|trees-x|trees-t|trees]" >&2
            exit 2
            ;;
    esac
    require_tools "lhasa libarchive-tools 7zip time" lhasa bsdtar 7zz python3 /usr/bin/time
    [[ $mode == trees-a || $mode == trees ]] && require_tools "jlha-utils" jlha
    local unlha
    unlha=$(find_unlha)
    mkdir -p "$bench_dir"
    samples=$(mktemp)
    work=$(mktemp -d "$bench_dir/work.XXXXXX")
    trap 'rm -rf "$samples" "$work"' EXIT
    [[ $mode == list || $mode == many ]] && bench_list "$unlha"
    [[ $mode == many-json || $mode == many ]] && bench_json "$unlha"
    [[ $mode == many-t || $mode == many ]] && bench_test "$unlha"
    [[ $mode == many-x || $mode == many ]] && bench_extract "$unlha"
    [[ $mode == trees* ]] && make_corpus
    [[ $mode == trees-a || $mode == trees ]] && bench_trees_add "$unlha"
    [[ $mode == trees-x || $mode == trees ]] && bench_trees_extract "$unlha"
    [[ $mode == trees-t || $mode == trees ]] && bench_trees_test "$unlha"
    return 0
}

main "$@"
