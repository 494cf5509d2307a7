#!/usr/bin/env bash
# Rewrite cost: deleting one entry from a ~100 MB archive with our `unlha d` and making a
# self-extractor of it with `unlha s`, against copying the
# archive with cp (the floor for a rewrite that copies; also with the flush our rewrite does)
# and, for context, jlha's delete.
# Medians of N runs, warm cache, each run on a fresh copy (making the copy is not timed).
#   lha/bench/rewrite_peers.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/dev}
runs=${2:-5}
unlha=$(realpath "$build/lha/unlha")
work=$(mktemp -d "${TMPDIR:-/tmp}/rewrite-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 100 MB in 20 entries: random data (stored as it is) keeps building the archive fast.
mkdir -p "$work/in"
for i in $(seq -w 1 20); do head -c 5000000 /dev/urandom > "$work/in/part$i.bin"; done
(cd "$work/in" && "$unlha" a "$work/big.lzh" part*.bin > /dev/null)
size=$(stat -c %s "$work/big.lzh")

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
time_runs() {  # time_runs LABEL COMMAND... (the command sees $work/copy.lzh)
  local label=$1; shift
  local t=()
  for _ in $(seq "$runs"); do
    cp "$work/big.lzh" "$work/copy.lzh"; sync
    local s; s=$(now)
    "$@" > /dev/null 2>&1 || { echo "$label: failed" >&2; return 1; }
    t+=($(( ($(now) - s) / 1000000 )))
  done
  local m; m=$(printf '%s\n' "${t[@]}" | median)
  printf '%-28s %8s ms  %8.1f MB/s\n' "$label" "$m" "$(echo "$size / 1000000 / ($m / 1000)" | bc -l)"
}

echo "archive: $size bytes, 20 entries; median of $runs runs"
time_runs "cp (copy of the archive)" cp "$work/copy.lzh" "$work/copy2.lzh"
# Our rewrite flushes the new archive before renaming it; this is the copy's equal.
cp_flushed() { cp "$work/copy.lzh" "$work/copy2.lzh" && sync "$work/copy2.lzh"; }
time_runs "cp + sync (flushed copy)" cp_flushed
time_runs "unlha d (middle entry)" "$unlha" d "$work/copy.lzh" part10.bin
# The self-extractor copies every entry the way d copies the ones it keeps.
mkdir -p "$work/sfx"
time_runs "unlha s (self-extractor)" "$unlha" s "$work/copy.lzh" "$work/sfx/"
if command -v jlha > /dev/null; then
  time_runs "jlha d (middle entry)" jlha dq "$work/copy.lzh" part10.bin
fi
