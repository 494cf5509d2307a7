#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs them.
# Usage: lha/fuzz/run.sh TARGET|all SECONDS [JOBS]
#   TARGET: header, decode, extract, command, roundtrip, pm1, pm2, lhark, lh2 or lh3. "all" runs every target at once,
#   one process each, at most JOBS (default 5) at a time.
# Each target grows its working corpus in build/fuzz/corpus/TARGET (seeded from
# lha/fuzz/corpus/TARGET); crashes land in build/fuzz/artifacts/TARGET, logs in build/fuzz/logs.
# Add a minimised crash to the seed corpus (lha/fuzz/corpus/TARGET) so that CI replays it.
# The named seeds come from lha_fuzz_seeds; the cov-* files are a small coverage set taken from
# longer runs with: TARGET_fuzz -merge=1 -use_counters=0 NEW_FOLDER lha/fuzz/corpus/TARGET \
#   build/fuzz/corpus/TARGET
set -euo pipefail
cd "$(dirname "$0")/../.."

targets=(header decode extract command roundtrip pm1 pm2 lhark lh2 lh3)
what=${1:?usage: lha/fuzz/run.sh TARGET|all SECONDS [JOBS]}
seconds=${2:?usage: lha/fuzz/run.sh TARGET|all SECONDS [JOBS]}
jobs=${3:-5}
if [[ $what != all ]]; then
  [[ " ${targets[*]} " == *" $what "* ]] || { echo "unknown target: $what" >&2; exit 2; }
  targets=("$what")
fi

cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$jobs" --target "${targets[@]/%/_fuzz}"

mkdir -p build/fuzz/logs
source lha/fuzz/limits.sh
run_one() {
  local t=$1 max_len
  max_len=$(max_len_of "$t")
  mkdir -p "build/fuzz/corpus/$t" "build/fuzz/artifacts/$t"
  cp -n lha/fuzz/corpus/"$t"/* "build/fuzz/corpus/$t/" 2>/dev/null || true
  # The working corpus first: new inputs go there, never into the seeds.
  "$PWD/build/fuzz/lha/fuzz/${t}_fuzz" "$PWD/build/fuzz/corpus/$t" "$PWD/lha/fuzz/corpus/$t" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$PWD/build/fuzz/artifacts/$t/" \
    >"build/fuzz/logs/$t.log" 2>&1
}

pids=()
status=0
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || status=1; done
  run_one "$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || status=1; done

for t in "${targets[@]}"; do
  log="build/fuzz/logs/$t.log"
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  execs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  speed=$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}' || true)
  crashes=$(find "build/fuzz/artifacts/$t" -type f | wc -l)
  printf '%-10s execs=%s exec/s=%s artifacts=%s | %s\n' "$t" "${execs:-?}" "${speed:-?}" \
    "$crashes" "$last"
done
exit $status
