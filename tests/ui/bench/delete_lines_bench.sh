#!/bin/sh
# Deleting many lines in the window, whole process against whole process: the real program
# under Xvfb and openbox deletes the first LINES lines of an archive of ENTRIES entries (selected
# with the keyboard, deleted from the File menu), beside `unlha d` removing the same entries in
# one run. Rounds alternate between the two (ROUNDS, default 3); each prints its seconds, and
# the window's time runs from the Delete key to the archive being the peer's, byte for byte.
#
#   tests/ui/bench/delete_lines_bench.sh [BUILD_DIR]     (default build/dev)
#   ENTRIES=20021 LINES=20000 ROUNDS=3 DISPLAY_NUMBER=57 TIMEOUT=3600
set -eu
build=${1:-build/dev}
mokuren=$(realpath "$build/bin/mokuren")
unlha=$(realpath "$build/lha/unlha")
entries=${ENTRIES:-20021}
lines=${LINES:-20000}
rounds=${ROUNDS:-3}
display=:${DISPLAY_NUMBER:-57}
timeout=${TIMEOUT:-3600}

work=$(mktemp -d)
cleanup() {
  if [ -n "${app:-}" ]; then kill "$app" 2>/dev/null || true; fi
  if [ -n "${wm:-}" ]; then kill "$wm" 2>/dev/null || true; fi
  if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# 40 folders of small text files: ENTRIES entries with the folder entries.
python3 - "$work/src" "$((entries - 40))" <<'PY'
import base64, os, random, sys
random.seed(1)
root, files = sys.argv[1], int(sys.argv[2])
for i in range(files):
    d = os.path.join(root, "dir%02d" % (i % 40))
    os.makedirs(d, exist_ok=True)
    # Text that packs to about three quarters: an archive of about 18 MB, as in the report.
    with open(os.path.join(d, "file%05d.txt" % i), "wb") as f:
        f.write(base64.encodebytes(random.randbytes(random.randint(200, 1500))))
PY
(cd "$work/src" && "$unlha" a ../BIG.LZH dir* >/dev/null)
# The first LINES entries as the list shows them; "./" first, so that no name is the folder.
"$unlha" l "$work/BIG.LZH" | awk -F'\t' 'NF >= 5 { print $4 }' | head -n "$lines" >"$work/names"
echo "archive: $(wc -c <"$work/BIG.LZH") bytes"
cp "$work/BIG.LZH" "$work/expected.LZH"
# One argument per line of names: the split is on line feeds alone, with globbing off.
# shellcheck disable=SC2046
(set -f; IFS='
'; "$unlha" d "$work/expected.LZH" ./ $(cat "$work/names") >/dev/null)

Xvfb "$display" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
sleep 1
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1

now() { date +%s.%N; }
seconds() { echo "$1 $2" | awk '{ printf "%.2f", $2 - $1 }'; }

peer_round() {
  cp "$work/BIG.LZH" "$work/peer.LZH"
  t0=$(now)
  # shellcheck disable=SC2046
  (set -f; IFS='
'; "$unlha" d "$work/peer.LZH" ./ $(cat "$work/names") >/dev/null)
  t1=$(now)
  cmp -s "$work/peer.LZH" "$work/expected.LZH" || { echo "peer: unexpected archive" >&2; exit 1; }
  echo "unlha d      $(seconds "$t0" "$t1") s"
}

window_round() {
  cp "$work/BIG.LZH" "$work/window.LZH"
  "$mokuren" "$work/window.LZH" >/dev/null 2>&1 &
  app=$!
  w=
  i=0
  while [ -z "$w" ] && [ $i -lt 100 ]; do
    w=$(xdotool search --pid "$app" --onlyvisible --name Mokuren 2>/dev/null | head -n 1) || true
    sleep 0.1
    i=$((i + 1))
  done
  [ -n "$w" ] || { echo "window: did not open" >&2; exit 1; }
  xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
  sleep 0.5
  # End, then up to line LINES-1 (each plain move sets the anchor), then Shift+Home: lines
  # 0 .. LINES-1 are selected.
  xdotool key --window "$w" End
  xdotool key --window "$w" --repeat "$((entries - lines + 1))" --delay 5 Up
  xdotool key --window "$w" shift+Home
  sleep 0.5
  t0=$(now)
  xdotool key --window "$w" alt+f
  sleep 0.2
  xdotool key --window "$w" d
  end=$(echo "$t0 $timeout" | awk '{ print $1 + $2 }')
  until cmp -s "$work/window.LZH" "$work/expected.LZH"; do
    sleep 0.05
    if [ "$(echo "$(now) $end" | awk '{ print ($1 > $2) }')" = 1 ]; then
      echo "window: not done after $timeout s" >&2
      exit 1
    fi
  done
  t1=$(now)
  echo "mokuren      $(seconds "$t0" "$t1") s  (menu opened by key, 0.2 s of it)"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
}

echo "deleting $lines lines of $entries entries"
r=1
while [ $r -le "$rounds" ]; do
  echo "round $r"
  peer_round
  window_round
  r=$((r + 1))
done
