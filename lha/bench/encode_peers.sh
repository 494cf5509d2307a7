#!/usr/bin/env bash
# Creating archives against the peers, whole process against whole process: `unlha a` (one
# thread with -j1, and every core) at the default level and with -best, jlha (the only LHA
# writer among Debian's packages) and, for context, gzip -9, over the text, exe and random sets
# of the deterministic corpus and this system's own texts and programs (systext, sysexe: see
# make_system_corpus.py). Prints the median wall time, MB/s of input, the archive's size,
# and both against jlha's for the same method.
#
#   encode_peers.sh
#
# Environment: UNLHA (default: build/release, then build/dev), BENCH_DIR (default build/bench,
# shared with peers.sh; TMPFS=1 for /dev/shm/mokuren-bench), RUNS (median of this many runs;
# default 3), KINDS (default "text exe random systext sysexe"), METHODS (default "5 6 7"),
# INTERLEAVE=1 (the commands in rounds, one run of each per round, as in peers.sh).
# jlha's times include the start of its Java VM, printed on its own line for reference.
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
runs=${RUNS:-3}
read -r -a kinds <<< "${KINDS:-text exe random systext sysexe}"
read -r -a methods <<< "${METHODS:-5 6 7}"
corpus=$bench_dir/corpus
work=$bench_dir/encode

prepare_corpus() {
    if [[ ! -f $corpus/.done ]]; then
        rm -rf "$corpus"
        echo "making the corpus in $corpus ..." >&2
        python3 "$here/make_corpus.py" "$corpus"
        touch "$corpus/.done"
    fi
    if [[ " ${kinds[*]} " == *" sys"* && ! -f $corpus/.system-done ]]; then
        echo "copying this system's texts and programs into $corpus ..." >&2
        python3 "$here/make_system_corpus.py" "$corpus"
        touch "$corpus/.system-done"
    fi
    rm -rf "$work"
    mkdir -p "$work"
}

main() {
    require_tools "hyperfine jlha-utils gzip python3" hyperfine jlha gzip python3
    local unlha
    unlha=$(find_unlha)
    prepare_corpus
    echo "unlha: $unlha; runs: $runs; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
    : > "$work/sizes.txt"
    local kind m switch
    for kind in "${kinds[@]}"; do
        for m in "${methods[@]}"; do
            switch=-lh$m
            # Each command writes its own archive; its size is taken after the runs.
            local names=(ours-j1 ours best-j1 best jlha) cmds=(
                "'$unlha' a -j1 $switch '$work/ours-j1.lzh' *"
                "'$unlha' a $switch '$work/ours.lzh' *"
                "'$unlha' a -j1 $switch -best '$work/best-j1.lzh' *"
                "'$unlha' a $switch -best '$work/best.lzh' *"
                "jlha ao${m}q '$work/jlha.lzh' *")
            local args=() i
            for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "cd '$corpus/$kind' && ${cmds[$i]}"); done
            time_commands --style none --runs "$runs" --prepare "rm -f '$work'/*.lzh '$work'/*.bak" \
                --export-json "$work/$kind-lh$m.json" "${args[@]}" > /dev/null
            # The last run left the archives behind: adding to them would measure an update
            # (jlha also keeps a .bak). Make each once more from nothing.
            rm -f "$work"/*.lzh "$work"/*.bak
            for i in "${!names[@]}"; do (cd "$corpus/$kind" && eval "${cmds[$i]}" > /dev/null); done
            for i in "${names[@]}"; do echo "$kind lh$m $i $(stat -c %s "$work/$i.lzh")" >> "$work/sizes.txt"; done
        done
        time_commands --style none --runs "$runs" --export-json "$work/$kind-gzip.json" \
            -n gzip "find '$corpus/$kind' -type f -exec gzip -9 -c {} + > /dev/null" > /dev/null
        echo "$kind gzip gzip $(find "$corpus/$kind" -type f -exec gzip -9 -c {} + | wc -c)" >> "$work/sizes.txt"
    done
    echo x > "$work/tiny.txt"
    time_commands --style none --runs "$runs" --prepare "rm -f '$work/tiny.lzh'" \
        --export-json "$work/jvm.json" -n jvm "cd '$work' && jlha aq tiny.lzh tiny.txt" > /dev/null

    python3 - "$work" "$corpus" "${kinds[@]}" << 'PY'
import json, os, sys
work, corpus = sys.argv[1:3]
kinds = sys.argv[3:]
size = {k: sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(os.path.join(corpus, k)) for f in fs)
        for k in kinds}
packed = {}
for line in open(os.path.join(work, "sizes.txt")):
    kind, method, tool, n = line.split()
    packed[(kind, method, tool)] = int(n)
print(f"{'kind':7} {'method':6} {'writer':9} {'median':>9} {'MB/s':>8} {'bytes':>11} {'ratio':>7} {'size/jlha':>9} {'speed/jlha':>10}")
for kind in kinds:
    for name in sorted(os.listdir(work)):
        if not name.startswith(kind + "-") or not name.endswith(".json"):
            continue
        method = name[len(kind) + 1:-5]
        results = {r["command"]: r["median"] for r in json.load(open(os.path.join(work, name)))["results"]}
        jlha = results.get("jlha")
        for tool, median in results.items():
            n = packed[(kind, method, tool)]
            rel_size = f"{n / packed[(kind, method, 'jlha')]:9.3f}" if jlha else ""
            rel_speed = f"{jlha / median:9.2f}x" if jlha else ""
            print(f"{kind:7} {method:6} {tool:9} {median * 1000:7.0f} ms {size[kind] / median / 1e6:8.1f} "
                  f"{n:11d} {100 * n / size[kind]:6.2f}% {rel_size:>9} {rel_speed:>10}")
    print()
jvm = json.load(open(os.path.join(work, "jvm.json")))["results"][0]["median"]
print(f"(medians; whole processes; jlha's include its Java start-up, {jvm * 1000:.0f} ms for one tiny file here)")
PY
}

main "$@"
