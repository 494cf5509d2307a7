#!/usr/bin/env bash
# Whole-command benchmarks against the peer LHA tools, one timing run (hyperfine) per archive.
#
#   peers.sh [decode|list|historic|floor|all]      (default: all; floor is left out of all)
#
# "historic" times the older methods on their longest members: the corpus's 1.24 MB PMarc
# members and LHark sample, and -lh2-/-lh3- archives of the same 1.24 MB text written by the
# Java LHA library (javac and libjlha-java). lhasa decodes PMarc only; jlha is the peer for
# -lh2-/-lh3-; nothing else decodes LHark's stream. LHA_CORPUS: the corpus folder.
#
# Builds the deterministic corpus (make_corpus.py) and its -lh5-/-lh6-/-lh7- archives (jlha)
# once under $BENCH_DIR, then times extraction and listing with unlha (every core, and "unlha1"
# with -j1), lhasa, bsdtar and 7-Zip side by side and prints MB/s of output and each tool's
# ratio to the fastest LHA peer, by median wall time and by CPU time (user + system). The
# single-entry kinds (text1, exe1) also time the decoders a user would pick instead on the same
# file, libdeflate-gunzip (of gzip -9) and zstd -d (of zstd -19), and give unlha's time as a
# multiple of libdeflate's (">1" slower). Extraction
# writes beside the archives, on the real disk: a tmpfs hides most of what the kernel's file
# operations cost, which flatters the many-small-files case. Before each run the file system is
# synced, so that no run pays for writing back what the one before it left in the page cache.
# "floor" times, beside unlha and bsdtar, tree_floor (built with the benchmarks): the same tree's
# files made by one thread with nothing to read or decode, the safe way extraction does it and
# the unsafe way (under the final name at once): how much of a tree's time the kernel's file
# creation alone takes. The "mixed" kind (not in the default kinds) is a tree of real files, this
# system's /usr/share/doc and /usr/include, copied once into the corpus (links followed, as jlha
# follows them when it archives the tree) with mixed.MANIFEST, the count, bytes and a digest of
# its paths and sizes: runs on machines whose manifests agree extract the same tree.
# Each mode is a function below; a new one needs a function and a line in main().
#
# Environment: UNLHA (default: build/release, then build/dev), RUNS (default 5), KINDS (default
# all: "text exe random small text1 exe1"; "mixed" when named), METHODS (default "5 6 7");
# BENCH_DIR (default build/bench in the repository, on its disk); TMPFS=1 puts it in /dev/shm instead;
# UNLHA_BEFORE: a second unlha timed in the same runs as "before" (for before/after figures);
# INTERLEAVE=1 runs the tools in rounds, one run of each per round (interleave.py), instead of
# hyperfine's runs of one tool after another: steadier ratios on a busy machine.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=bench_lib.sh source-path=SCRIPTDIR
source "$here/bench_lib.sh"
if [[ ${TMPFS:-0} == 1 ]]; then
    bench_dir=${BENCH_DIR:-/dev/shm/mokuren-bench}
else
    bench_dir=${BENCH_DIR:-$root/build/bench}
fi
runs=${RUNS:-5}
corpus=$bench_dir/corpus
archives=$bench_dir/archives
results=$bench_dir/results
out=$bench_dir/out
# text: 4 entries of 8 MB; exe: 16 of 2 MB; small: the 10,000-file tree; text1 and exe1: one
# entry of all of text (32 MB) or all of exe, the case a second thread per entry is for.
read -r -a kinds <<< "${KINDS:-text exe random small text1 exe1}"
read -r -a methods <<< "${METHODS:-5 6 7}"

prepare_corpus() {
    if [[ ! -f $corpus/.done ]]; then
        rm -rf "$corpus"
        echo "making the corpus in $corpus ..." >&2
        python3 "$here/make_corpus.py" "$corpus"
        touch "$corpus/.done"
    fi
    mkdir -p "$archives" "$results"
    local kind m archive
    if [[ " ${kinds[*]} " == *" mixed "* && ! -f $corpus/mixed.MANIFEST ]]; then
        echo "copying /usr/share/doc and /usr/include into $corpus/mixed ..." >&2
        rm -rf "$corpus/mixed" && mkdir -p "$corpus/mixed/share"
        cp -rL --preserve=mode,timestamps /usr/share/doc "$corpus/mixed/share/"
        cp -rL --preserve=mode,timestamps /usr/include "$corpus/mixed/"
        (cd "$corpus/mixed" && find . -type f -printf '%P %s\n' | LC_ALL=C sort > ../mixed.files)
        printf '%s files, %s bytes, sha256 of paths and sizes %s\n' "$(wc -l < "$corpus/mixed.files")" \
            "$(awk '{s += $NF} END {print s}' "$corpus/mixed.files")" \
            "$(sha256sum < "$corpus/mixed.files" | cut -d' ' -f1)" > "$corpus/mixed.MANIFEST"
        rm "$corpus/mixed.files"
    fi
    [[ -f $corpus/mixed.MANIFEST ]] && echo "mixed: $(cat "$corpus/mixed.MANIFEST")" >&2
    for kind in text exe; do
        if [[ ! -f $corpus/${kind}1/all.$kind ]]; then
            mkdir -p "$corpus/${kind}1"
            cat "$corpus/$kind"/* > "$corpus/${kind}1/all.$kind"
        fi
        # Outside the corpus folders, which are archived whole.
        [[ -f $archives/${kind}1.gz ]] || gzip -9 -c "$corpus/${kind}1/all.$kind" > "$archives/${kind}1.gz"
        [[ -f $archives/${kind}1.zst ]] || zstd -19 -q -c "$corpus/${kind}1/all.$kind" > "$archives/${kind}1.zst"
    done
    for kind in "${kinds[@]}"; do
        for m in "${methods[@]}"; do
            archive=$archives/$kind.lh$m.lzh
            [[ -f $archive ]] && continue
            echo "jlha: $archive ..." >&2
            # Members are the kind's files (and, for small, its folders), relative names.
            (cd "$corpus/$kind" && members=(*) && jlha "a2o$m" "$archive.tmp" "${members[@]}" > /dev/null)
            mv "$archive.tmp" "$archive"
        done
    done
}

# Prints one table row per tool from a hyperfine JSON export: median, MB/s of `bytes`, ratio
# of the tool's throughput to the fastest LHA peer's; for unlha also its speed-up over unlha1
# (-j1), and when libdeflate ran, unlha's and unlha1's time as a multiple of libdeflate's.
report() {
    python3 - "$1" "$2" "$3" <<'PY'
import json, sys
path, label, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
results = json.load(open(path))["results"]
rows = {r["command"]: r["median"] for r in results}
# CPU time (user + system, mean) is less disturbed than wall time on a shared machine.
cpu = {r["command"]: r["user"] + r["system"] for r in results}
# Not LHA tools: shown, never the peer the ratios are to.
others = ("libdeflate", "zstd", "floor-safe", "floor-unsafe")
peers = [t for t in rows if t not in ("unlha", "unlha1", "before") + others]
# With no peer (a method nothing else decodes) the ratios are to unlha itself.
fastest = min(rows[t] for t in (peers or rows))
fastest_cpu = min(cpu[t] for t in (peers or rows))
for tool, median in rows.items():
    rate = f"{size / median / 1e6:9.1f} MB/s" if size else " " * 14
    threads = f"   {rows['unlha1'] / median:5.2f}x -j1" if tool == "unlha" and "unlha1" in rows else ""
    if tool in ("unlha", "unlha1") and "libdeflate" in rows:
        threads += f"   {median / rows['libdeflate']:5.2f}x libdeflate's time"
    if tool in ("unlha", "unlha1") and "floor-safe" in rows:
        threads += f"   {median / rows['floor-safe']:5.2f}x floor-safe's time"
    print(f"{label:<16} {tool:<12} {median * 1000:9.1f} ms {rate} {fastest / median:6.2f}x"
          f"   cpu {cpu[tool] * 1000:8.1f} ms {fastest_cpu / cpu[tool]:6.2f}x{threads}")
PY
}

bytes_of() {
    python3 -c 'import os,sys; print(sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(sys.argv[1]) for f in fs if f != ".done"))' "$1"
}

bench_decode() {
    local unlha=$1 kind m archive size
    echo "== extraction (into $out; MB/s of output; ratio = throughput / fastest LHA peer's) =="
    for kind in "${kinds[@]}"; do
        size=$(bytes_of "$corpus/$kind")
        for m in "${methods[@]}"; do
            archive=$archives/$kind.lh$m.lzh
            local before=() others=()
            [[ -n ${UNLHA_BEFORE:-} ]] && before=(-n before "'$UNLHA_BEFORE' x -c '$archive' '$out/' '*'")
            if [[ $kind == *1 ]]; then
                local name=all.${kind%1}
                others=(-n libdeflate "libdeflate-gunzip -c '$archives/$kind.gz' > '$out/$name'"
                    -n zstd "zstd -d -q -f '$archives/$kind.zst' -o '$out/$name'")
            fi
            time_commands --style none --warmup 1 --runs "$runs" \
                --prepare "rm -rf '$out' && mkdir -p '$out' && sync -f '$bench_dir'" \
                --export-json "$results/x-$kind-lh$m.json" \
                -n unlha "'$unlha' x -c '$archive' '$out/' '*'" \
                -n unlha1 "'$unlha' x -c -j1 '$archive' '$out/' '*'" "${before[@]}" \
                -n lhasa "lhasa xqfw='$out' '$archive'" \
                -n bsdtar "bsdtar -xf '$archive' -C '$out'" \
                -n 7zip "7zz x -y -bso0 -bsp0 -o'$out' '$archive'" "${others[@]}" > /dev/null
            report "$results/x-$kind-lh$m.json" "$kind lh$m" "$size"
        done
    done
    rm -rf "$out"
}

bench_list() {
    local unlha=$1 m archive before=()
    echo "== listing the 10,000-entry archives (ratio = speed / fastest peer's) =="
    for m in "${methods[@]}"; do
        archive=$archives/small.lh$m.lzh
        [[ -n ${UNLHA_BEFORE:-} ]] && before=(-n before "'$UNLHA_BEFORE' l '$archive'")
        time_commands --style none --warmup 2 --runs $((runs * 2)) \
            --export-json "$results/l-small-lh$m.json" \
            -n unlha "'$unlha' l '$archive'" "${before[@]}" \
            -n lhasa "lhasa l '$archive'" \
            -n bsdtar "bsdtar -tvf '$archive'" \
            -n 7zip "7zz l '$archive'" > /dev/null
        report "$results/l-small-lh$m.json" "list small lh$m" 0
    done
}

bench_historic() {
    local unlha=$1 corpus_dir=${LHA_CORPUS:-$root/../shared/corpus}
    local jar=/usr/share/java/jlha.jar fixtures=$bench_dir/historic
    if [[ ! -d $corpus_dir/lhasa ]]; then
        echo "historic: corpus not found at $corpus_dir (set LHA_CORPUS)" >&2
        return
    fi
    mkdir -p "$fixtures" "$results"
    if [[ ! -f $fixtures/lh3.lzh ]]; then
        if ! command -v javac > /dev/null || [[ ! -f $jar ]]; then
            echo "historic: javac and $jar are needed for the -lh2-/-lh3- archives" >&2
            return
        fi
        "$unlha" x -c "$corpus_dir/lhasa/pmarc2/long.pma" "$fixtures/src/" LONG.TXT > /dev/null
        javac -cp "$jar" -d "$fixtures" "$root/lha/tests/jlha/WriteArchive.java"
        for m in lh2 lh3; do
            (cd "$fixtures/src" && java -cp "$jar:$fixtures" WriteArchive "-$m-" "../$m.lzh" LONG.TXT)
        done
    fi
    echo "== older methods, longest member (MB/s of output; ratio = throughput / fastest peer's) =="
    local name archive peer size
    for item in "pm1 $corpus_dir/lhasa/pmarc124/pm1_long.pma lhasa" \
        "pm2 $corpus_dir/lhasa/pmarc2/long.pma lhasa" \
        "lhark $corpus_dir/lhasa/lhark04d/lh7_long.lzh none" \
        "lh2 $fixtures/lh2.lzh jlha" "lh3 $fixtures/lh3.lzh jlha"; do
        read -r name archive peer <<< "$item"
        local peers=()
        case $peer in
            lhasa) peers=(-n lhasa "lhasa xqfw='$out' '$archive'") ;;
            jlha) peers=(-n jlha "jlha xqf w='$out' '$archive'") ;;
        esac
        rm -rf "$out" && mkdir -p "$out" && "$unlha" x -c "$archive" "$out/" > /dev/null
        size=$(bytes_of "$out")
        time_commands --style none --warmup 1 --runs "$runs" \
            --prepare "rm -rf '$out' && mkdir -p '$out'" \
            --export-json "$results/h-$name.json" \
            -n unlha "'$unlha' x -c '$archive' '$out/'" "${peers[@]}" > /dev/null
        report "$results/h-$name.json" "$name" "$size"
    done
    rm -rf "$out"
}

# tree_floor beside unlha (one thread and every core) and bsdtar, for each kind that is a tree.
bench_floor() {
    local unlha=$1 floor kind archive manifest size
    floor=$(dirname "$unlha")/bench/tree_floor
    if [[ ! -x $floor ]]; then
        echo "floor: $floor not found (cmake --build --preset release --target tree_floor)" >&2
        return
    fi
    echo "== making the tree's files without an archive (tree_floor) beside extraction, -lh5- =="
    for kind in "${kinds[@]}"; do
        [[ $kind == small || $kind == mixed ]] || continue
        archive=$archives/$kind.lh5.lzh
        manifest=$bench_dir/$kind.floor
        # Folders (marked with '/') before what they hold, as find walks; links left out.
        (cd "$corpus/$kind" && find . -mindepth 1 \( -type d -printf '%P/ 0\n' \) -o \
            \( -type f -printf '%P %s\n' \)) > "$manifest"
        size=$(bytes_of "$corpus/$kind")
        time_commands --style none --warmup 1 --runs "$runs" \
            --prepare "rm -rf '$out' && mkdir -p '$out' && sync -f '$bench_dir'" \
            --export-json "$results/floor-$kind.json" \
            -n unlha "'$unlha' x -c '$archive' '$out/' '*'" \
            -n unlha1 "'$unlha' x -c -j1 '$archive' '$out/' '*'" \
            -n floor-safe "'$floor' safe '$manifest' '$out'" \
            -n floor-unsafe "'$floor' unsafe '$manifest' '$out'" \
            -n bsdtar "bsdtar -xf '$archive' -C '$out'" > /dev/null
        report "$results/floor-$kind.json" "$kind lh5" "$size"
    done
    rm -rf "$out"
}

main() {
    local mode=${1:-all}
    case $mode in
        decode | list | historic | floor | all) ;;
        *) echo "usage: $0 [decode|list|historic|floor|all]" >&2; exit 2 ;;
    esac
    require_tools "hyperfine jlha-utils lhasa libarchive-tools 7zip libdeflate-tools zstd" \
        hyperfine jlha lhasa bsdtar 7zz libdeflate-gunzip zstd python3
    local unlha
    unlha=$(find_unlha)
    if [[ $mode == historic ]]; then mkdir -p "$bench_dir"; else prepare_corpus; fi
    echo "unlha: $unlha; runs: $runs; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg);" \
        "writing to $out ($(df --output=fstype "$bench_dir" | tail -1))"
    [[ $mode == decode || $mode == all ]] && bench_decode "$unlha"
    [[ $mode == list || $mode == all ]] && bench_list "$unlha"
    [[ $mode == historic || $mode == all ]] && bench_historic "$unlha"
    [[ $mode == floor ]] && bench_floor "$unlha"
    return 0
}

main "$@"
