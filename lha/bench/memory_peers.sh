#!/usr/bin/env bash
# Peak memory (maximum resident set size) and wall time of whole commands, unlha against the peer
# LHA tools, side by side.
#
#   memory_peers.sh [list]      (default: list)
#
# "list" lists an archive of 100,000 small entries in 1,000 folders (written once by unlha
# itself under $BENCH_DIR) with unlha, lhasa, bsdtar and 7-Zip. Each tool runs RUNS times; a row
# shows its largest peak resident size, its median wall time, and the ratios of both to the best
# peer's (above 1 means more than the peer). Output goes to /dev/null, not to a terminal.
# Each mode is a function below; a new one needs a function and a line in main().
#
# Environment: UNLHA (default: build/release, then build/dev), RUNS (default 3), BENCH_DIR
# (default build/bench in the repository).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=bench_lib.sh source-path=SCRIPTDIR
source "$here/bench_lib.sh"
bench_dir=${BENCH_DIR:-$root/build/bench}
runs=${RUNS:-3}

# measure LABEL COMMAND...: one line "LABEL KB SECONDS" per run into $samples.
measure() {
    local label=$1 i
    shift
    for ((i = 0; i < runs; ++i)); do
        /usr/bin/time -f "$label %M %e" -a -o "$samples" "$@" > /dev/null 2>&1 ||
            { echo "failed: $*" >&2; exit 1; }
    done
}

# The rows of $samples: largest peak, median time, ratios to the best peer.
report() {
    python3 - "$1" "$samples" <<'PY'
import statistics, sys
label, path = sys.argv[1], sys.argv[2]
peak, times = {}, {}
for line in open(path):
    tool, kb, seconds = line.split()
    peak[tool] = max(peak.get(tool, 0), int(kb))
    times.setdefault(tool, []).append(float(seconds))
median = {t: statistics.median(v) for t, v in times.items()}
peers = [t for t in peak if t != "unlha"]
least = min(peak[t] for t in peers)
fastest = min(median[t] for t in peers)
for tool in peak:
    print(f"{label:<14} {tool:<7} {peak[tool] / 1024:8.1f} MB {peak[tool] / least:6.2f}x"
          f"   {median[tool] * 1000:8.0f} ms {median[tool] / max(fastest, 0.001):6.2f}x")
PY
}

bench_list() {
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
    echo "== listing 100,000 entries (peak resident size, median wall time; ratios to the best peer's)"
    : > "$samples"
    measure unlha "$unlha" l "$archive"
    measure lhasa lhasa l "$archive"
    measure bsdtar bsdtar -tvf "$archive"
    measure 7zip 7zz l "$archive"
    report "list 100k"
}

main() {
    local mode=${1:-list}
    case $mode in
        list) ;;
        *) echo "usage: $0 [list]" >&2; exit 2 ;;
    esac
    require_tools "lhasa libarchive-tools 7zip time" lhasa bsdtar 7zz python3 /usr/bin/time
    local unlha
    unlha=$(find_unlha)
    mkdir -p "$bench_dir"
    samples=$(mktemp)
    trap 'rm -f "$samples"' EXIT
    [[ $mode == list ]] && bench_list "$unlha"
}

main "$@"
