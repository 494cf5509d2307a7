#!/usr/bin/env bash
# "a" on several threads, whole process against whole process: one 64 MB file of text and one of
# random bytes (stored), written with -j1 and more threads. Prints the median wall time, the CPU
# time (user + system, mean) of the same runs, the speed-up over -j1, MB/s and the peak resident
# size (of one more run), and checks that every thread count writes the same archive. The
# machine's load is printed first: on a shared machine a speed-up is bounded by the cores the
# others leave free, while the CPU time shows what the threads cost.
#
#   encode_threads.sh
#
# Environment: UNLHA (default: build/release, then build/dev), BENCH_DIR (default build/bench),
# RUNS (default 5), THREADS (default "1 2 4 8 and every core").
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=bench_lib.sh source-path=SCRIPTDIR
source "$here/bench_lib.sh"
bench_dir=${BENCH_DIR:-$root/build/bench}
runs=${RUNS:-5}
read -r -a threads <<< "${THREADS:-1 2 4 8 $(nproc)}"
work=$bench_dir/threads

require_tools "hyperfine python3 time" hyperfine python3 /usr/bin/time
unlha=$(find_unlha)
mkdir -p "$work"
if [[ ! -f $work/.done ]]; then
    echo "making the inputs in $work ..." >&2
    python3 - "$here" "$work" << 'PY'
import random, sys
sys.path.insert(0, sys.argv[1])
import make_corpus
rng = random.Random(64)
open(sys.argv[2] + "/text.txt", "wb").write(make_corpus.make_text(rng, 64 << 20))
open(sys.argv[2] + "/random.bin", "wb").write(rng.randbytes(64 << 20))
PY
    touch "$work/.done"
fi

echo "unlha: $unlha; runs: $runs; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-7s %4s %9s %9s %8s %8s %9s\n' input -j wall cpu speed-up MB/s peak-RSS
for input in text.txt random.bin; do
    base=
    for j in "${threads[@]}"; do
        rm -f "$work/j$j.lzh"
        hyperfine --style none --runs "$runs" --prepare "rm -f '$work/j$j.lzh'" \
            --export-json "$work/run.json" "cd '$work' && '$unlha' a -j$j j$j.lzh $input" > /dev/null
        # Made once more from nothing, for the size check and the peak resident size.
        rm -f "$work/j$j.lzh"
        rss=$(cd "$work" && /usr/bin/time -f %M "$unlha" a -j"$j" j"$j".lzh "$input" 2>&1 > /dev/null | tail -1)
        read -r wall cpu < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print(r["median"], r["user"] + r["system"])' "$work/run.json")
        base=${base:-$wall}
        if [[ $j != "${threads[0]}" ]] && ! cmp -s "$work/j$j.lzh" "$work/j${threads[0]}.lzh"; then
            echo "-j$j wrote a different archive than -j${threads[0]}" >&2
            exit 1
        fi
        python3 -c '
import sys
name, j, wall, cpu, base, rss = sys.argv[1], sys.argv[2], *map(float, sys.argv[3:])
print(f"{name:7} {j:>4} {wall * 1000:6.0f} ms {cpu * 1000:6.0f} ms {base / wall:7.2f}x {64 * 1048576 / wall / 1e6:8.0f} {rss / 1024:6.1f} MB")
' "${input%%.*}" "$j" "$wall" "$cpu" "$base" "$rss"
    done
    echo
done
echo "(medians; whole processes; same archive for every thread count)"
