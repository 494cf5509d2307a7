#!/usr/bin/env bash
# Encoding against the peers, in one run: MB/s and output size per method for our encoder
# (levels 5 and 9 by default), jlha (the only LHA writer among Debian's packages) and, for
# context, gzip -9, over the text, exe and random sets of the deterministic corpus.
#
#   encode_peers.sh
#
# Environment: LHA_BENCH (the lha_bench binary; default build/release, then build/dev, then
# build/enc), BENCH_DIR (default /dev/shm/mokuren-bench, shared with peers.sh), RUNS (median
# of this many runs, default 3), LEVELS (default "5,9"), KINDS (default "text exe random").
# jlha's times include the start of its Java VM, printed on its own line for reference.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench_dir=${BENCH_DIR:-/dev/shm/mokuren-bench}
runs=${RUNS:-3}
levels=${LEVELS:-5,9}
read -r -a kinds <<< "${KINDS:-text exe random}"
corpus=$bench_dir/corpus
work=$bench_dir/encode
methods=(5 6 7)

find_bench() {
    if [[ -n ${LHA_BENCH:-} ]]; then echo "$LHA_BENCH"; return; fi
    local candidate
    for candidate in "$root"/build/{release,dev,enc}/lha/bench/lha_bench; do
        if [[ -x $candidate ]]; then echo "$candidate"; return; fi
    done
    echo "lha_bench not found: configure with -DMOKUREN_BENCH=ON, build target lha_bench, or set LHA_BENCH" >&2
    exit 1
}

require_tools() {
    local tool missing=()
    for tool in jlha gzip python3; do
        command -v "$tool" > /dev/null || missing+=("$tool")
    done
    if ((${#missing[@]})); then
        echo "missing: ${missing[*]} (apt-get install jlha-utils gzip python3)" >&2
        exit 1
    fi
}

prepare_corpus() {
    if [[ ! -f $corpus/.done ]]; then
        rm -rf "$corpus"
        echo "making the corpus in $corpus ..." >&2
        python3 "$here/make_corpus.py" "$corpus"
        touch "$corpus/.done"
    fi
    rm -rf "$work"
    mkdir -p "$work"
}

now() { date +%s.%N; }

# Prints the median of the numbers on stdin.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# jlha: "kind method seconds bytes" lines.
time_jlha() {
    local kind=$1 m=$2 i start end files
    mapfile -t files < <(cd "$corpus/$kind" && find . -type f | sort)
    for ((i = 0; i < runs; i++)); do
        rm -f "$work/j.lzh"
        start=$(now)
        (cd "$corpus/$kind" && jlha "ao${m}q" "$work/j.lzh" "${files[@]}" > /dev/null 2>&1)
        end=$(now)
        echo "$end - $start" | bc
    done | median | tr '\n' ' ' | sed "s/^/jlha $kind lh$m /"
    stat -c %s "$work/j.lzh"
}

time_gzip() {
    local kind=$1 i start end
    for ((i = 0; i < runs; i++)); do
        start=$(now)
        find "$corpus/$kind" -type f -exec gzip -9 -c {} \; > /dev/null
        end=$(now)
        echo "$end - $start" | bc
    done | median | tr '\n' ' ' | sed "s/^/gzip $kind -9 /"
    find "$corpus/$kind" -type f -exec gzip -9 -c {} \; | wc -c
}

jvm_start() {
    echo x > "$work/tiny.txt"
    local start end
    start=$(now)
    (cd "$work" && jlha aq "$work/tiny.lzh" tiny.txt > /dev/null 2>&1)
    end=$(now)
    echo "$end - $start" | bc
}

main() {
    require_tools
    local bench
    bench=$(find_bench)
    prepare_corpus
    local sets="" kind m
    for kind in "${kinds[@]}"; do sets+="$kind=$corpus/$kind:"; done

    echo "our encoder ($bench) ..." >&2
    LHA_ENCODE_SETS=$sets LHA_ENCODE_LEVELS=$levels LHA_ENCODE_REPS=$runs \
        "$bench" --benchmark_filter='^encodefile/' --benchmark_format=json \
        --benchmark_out="$work/ours.json" > /dev/null
    echo "jlha and gzip ..." >&2
    {
        for kind in "${kinds[@]}"; do
            for m in "${methods[@]}"; do time_jlha "$kind" "$m"; done
            time_gzip "$kind"
        done
    } > "$work/peers.txt"
    local jvm
    jvm=$(jvm_start)

    python3 - "$work/ours.json" "$work/peers.txt" "$corpus" "$jvm" "${kinds[@]}" << 'PY'
import json, os, sys
ours_path, peers_path, corpus, jvm = sys.argv[1:5]
kinds = sys.argv[5:]
size = {k: sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(os.path.join(corpus, k)) for f in fs)
        for k in kinds}
rows = {}  # (kind, label) -> (MB/s, bytes)
for b in json.load(open(ours_path))["benchmarks"]:
    if b.get("aggregate_name", "median") != "median":  # one run has no aggregates
        continue
    _, kind, method, level = b["run_name"].split("/")[:4]
    rows[(kind, f"ours {method} {level}")] = (b["bytes_per_second"] / 1e6, b["packed"])
for line in open(peers_path):
    tool, kind, method, seconds, packed = line.split()
    rows[(kind, f"{tool} {method}")] = (size[kind] / float(seconds) / 1e6, float(packed))
print(f"{'kind':7} {'encoder':16} {'MB/s':>8} {'bytes':>11} {'ratio':>7} {'size/jlha':>9} {'speed/jlha':>10}")
for kind in kinds:
    for (k, label), (mbs, packed) in sorted(rows.items()):
        if k != kind:
            continue
        method = label.split()[1]
        peer = rows.get((kind, f"jlha {method}"))
        rel_size = f"{100 * packed / peer[1]:8.1f}%" if peer and method.startswith("lh") else ""
        rel_speed = f"{mbs / peer[0]:9.2f}x" if peer and method.startswith("lh") else ""
        print(f"{kind:7} {label:16} {mbs:8.1f} {int(packed):11d} {100 * packed / size[kind]:6.2f}% {rel_size:>9} {rel_speed:>10}")
    print()
print(f"(jlha times include its Java start-up, about {float(jvm):.2f} s per run here; sizes are whole archives for jlha, streams for ours)")
PY
}

main "$@"
