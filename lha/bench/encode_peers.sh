#!/usr/bin/env bash
# Encoding against the peers, in one run: MB/s and output size per method for our encoder
# (levels 5 and 9 by default), jlha (the only LHA writer among Debian's packages) and, for
# context, gzip -9, over the text, exe and random sets of the deterministic corpus.
#
#   encode_peers.sh
#
# Environment: LHA_BENCH (the lha_bench binary; default build/release, then build/dev, then
# build/enc), BENCH_DIR (default /dev/shm/mokuren-bench, shared with peers.sh), RUNS (median
# of this many runs, ours and the peers' alternating; default 3), LEVELS (default "5,9"), KINDS (default "text exe random").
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

# One timed jlha run: "jlha KIND lhM SECONDS BYTES".
time_jlha() {
    local kind=$1 m=$2 start end files
    mapfile -t files < <(cd "$corpus/$kind" && find . -type f | sort)
    rm -f "$work/j.lzh"
    start=$(now)
    (cd "$corpus/$kind" && jlha "ao${m}q" "$work/j.lzh" "${files[@]}" > /dev/null 2>&1)
    end=$(now)
    echo "jlha $kind lh$m $(echo "$end - $start" | bc) $(stat -c %s "$work/j.lzh")"
}

# One timed gzip -9 run over the files of a set: "gzip KIND -9 SECONDS BYTES".
time_gzip() {
    local kind=$1 start end
    start=$(now)
    find "$corpus/$kind" -type f -exec gzip -9 -c {} \; > /dev/null
    end=$(now)
    echo "gzip $kind -9 $(echo "$end - $start" | bc) $(find "$corpus/$kind" -type f -exec gzip -9 -c {} \; | wc -c)"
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

    # Runs alternate between our encoder and the peers, so that a change in the machine's
    # load during the benchmark falls on both.
    : > "$work/peers.txt"
    local r
    for ((r = 1; r <= runs; r++)); do
        echo "run $r/$runs: our encoder ($bench) ..." >&2
        LHA_ENCODE_SETS=$sets LHA_ENCODE_LEVELS=$levels LHA_ENCODE_REPS=1 \
            "$bench" --benchmark_filter='^encodefile/' --benchmark_format=json \
            --benchmark_out="$work/ours$r.json" > /dev/null
        echo "run $r/$runs: jlha and gzip ..." >&2
        for kind in "${kinds[@]}"; do
            for m in "${methods[@]}"; do time_jlha "$kind" "$m" >> "$work/peers.txt"; done
            time_gzip "$kind" >> "$work/peers.txt"
        done
    done
    local jvm
    jvm=$(jvm_start)

    python3 - "$work" "$runs" "$corpus" "$jvm" "${kinds[@]}" << 'PY'
import json, os, statistics, sys
work, runs, corpus, jvm = sys.argv[1:5]
kinds = sys.argv[5:]
size = {k: sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(os.path.join(corpus, k)) for f in fs)
        for k in kinds}
samples = {}  # (kind, label) -> ([MB/s per run], bytes)
for r in range(1, int(runs) + 1):
    for b in json.load(open(os.path.join(work, f"ours{r}.json")))["benchmarks"]:
        _, kind, method, level = b["run_name"].split("/")[:4]
        samples.setdefault((kind, f"ours {method} {level}"), ([], b["packed"]))[0].append(b["bytes_per_second"] / 1e6)
for line in open(os.path.join(work, "peers.txt")):
    tool, kind, method, seconds, packed = line.split()
    samples.setdefault((kind, f"{tool} {method}"), ([], float(packed)))[0].append(size[kind] / float(seconds) / 1e6)
rows = {key: (statistics.median(speeds), packed) for key, (speeds, packed) in samples.items()}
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
print(f"(medians of {runs} alternating runs; jlha times include its Java start-up, about {float(jvm):.2f} s per run here; sizes are whole archives for jlha, streams for ours)")
PY
}

main "$@"
