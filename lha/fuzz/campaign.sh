#!/usr/bin/env bash
# A long fuzzing campaign: every target for SECONDS of wall time, sharing CORES cores (default:
# all this process may use), then what it found that reaches new code merged into the seed
# corpora (lha/fuzz/corpus/TARGET/cov-*), and a line per target in lha/fuzz/campaigns.tsv.
# Usage: lha/fuzz/campaign.sh SECONDS [CORES]
#   With CORES at least the number of targets, each target runs at once on CORES/targets
#   processes (libFuzzer's -fork); with fewer, CORES targets run at a time, one process each, and
#   the campaign takes SECONDS for each round of them. Run it under `nice` on a shared machine.
# Findings (crashes, leaks, timeouts, out-of-memory inputs) land in build/fuzz/artifacts/TARGET
# and the campaign goes on; minimise one and add it to the seed corpus so that every test run
# replays it. The report gives each target's executions, findings, new seeds and CPU hours, this
# run's and the total of every campaign in campaigns.tsv (commit it with the new seeds).
set -euo pipefail
cd "$(dirname "$0")/../.."

targets=(header decode extract command roundtrip pm1 pm2 lhark lh2 lh3)
seconds=${1:?usage: lha/fuzz/campaign.sh SECONDS [CORES]}
cores=${2:-$(nproc)}
((cores >= 1)) || { echo "CORES must be at least 1" >&2; exit 2; }
ledger=lha/fuzz/campaigns.tsv

cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$cores" --target "${targets[@]/%/_fuzz}"

source lha/fuzz/limits.sh

per_target=$((cores / ${#targets[@]}))
((per_target >= 1)) || per_target=1
at_once=$((cores / per_target))
stamp=$(date -u +%Y-%m-%dT%H:%M:%SZ)
logs=build/fuzz/logs/campaign-$stamp
mkdir -p "$logs"

run_one() {
  local t=$1 corpus=build/fuzz/corpus/$1 artifacts=build/fuzz/artifacts/$1
  mkdir -p "$corpus" "$artifacts"
  cp -n lha/fuzz/corpus/"$t"/* "$corpus/" 2>/dev/null || true
  # Fork mode keeps going after a finding, and its children's CPU time is counted below.
  /usr/bin/time -f '%U %S' -o "$logs/$t.cpu" \
    "$PWD/build/fuzz/lha/fuzz/${t}_fuzz" "$PWD/$corpus" "$PWD/lha/fuzz/corpus/$t" \
    -fork="$per_target" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -max_len="$(max_len_of "$t")" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$PWD/$artifacts/" >"$logs/$t.log" 2>&1 || true
}

for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= at_once)); do wait -n || true; done
  run_one "$t" &
done
wait

[[ -f $ledger ]] || printf 'date\ttarget\tseconds\tcpu_seconds\texecutions\tfindings\tnew_seeds\n' >"$ledger"
printf '%-10s %14s %9s %9s %9s %11s\n' target executions findings new-seeds cpu-hours total-hours
for t in "${targets[@]}"; do
  seeds=lha/fuzz/corpus/$t
  before=$(find "$seeds" -type f | wc -l)
  # Only inputs that reach new edges join the seeds, so the corpora stay small.
  "$PWD/build/fuzz/lha/fuzz/${t}_fuzz" -merge=1 -use_counters=0 -max_len="$(max_len_of "$t")" \
    -rss_limit_mb=2048 "$seeds" "build/fuzz/corpus/$t" >"$logs/$t.merge.log" 2>&1 || true
  for f in "$seeds"/*; do
    name=$(basename "$f")
    [[ $name == cov-* ]] && continue
    # Named seeds (from lha_fuzz_seeds) contain a letter past f or an underscore; merged files
    # are bare hashes.
    [[ $name =~ ^[0-9a-f]{40}$ ]] && mv "$f" "$seeds/cov-${name:0:16}"
  done
  added=$(($(find "$seeds" -type f | wc -l) - before))
  execs=$(grep -oE '^#[0-9]+' "$logs/$t.log" | tail -1 | tr -d '#' || true)
  found=$(find "build/fuzz/artifacts/$t" -type f -newer "$logs" | wc -l)
  cpu=$(awk '{printf "%d", $1 + $2}' "$logs/$t.cpu" 2>/dev/null || echo 0)
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$stamp" "$t" "$seconds" "$cpu" "${execs:-0}" "$found" \
    "$added" >>"$ledger"
  total=$(awk -F'\t' -v t="$t" 'NR > 1 && $2 == t {s += $4} END {printf "%.2f", s / 3600}' "$ledger")
  printf '%-10s %14s %9s %9s %9.2f %11s\n' "$t" "${execs:-0}" "$found" "$added" \
    "$(awk -v c="$cpu" 'BEGIN {print c / 3600}')" "$total"
done
echo "logs in $logs; findings in build/fuzz/artifacts/TARGET"
