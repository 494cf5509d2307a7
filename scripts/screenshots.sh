#!/usr/bin/env bash
# Takes the window's screenshots as a person sees it: Mokuren under Xvfb with the openbox
# window manager, driven with xdotool, photographed with ImageMagick's import.
# Usage: scripts/screenshots.sh [folder]   (default: build/dev/screenshots)
# Needs a dev build (scripts/setup.sh dev) and xvfb, openbox, xdotool, imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build/dev/screenshots}
[[ $out == /* ]] || out=$root/$out
mkdir -p "$out"
export MOKUREN_SHOTS=$out MOKUREN_BIN=$root/build/dev/bin/mokuren MOKUREN_UNLHA=$root/build/dev/lha/unlha
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MOKUREN_WORK=$work

# The archives: names with underscores, and 3,000 small entries for a long delete.
mkdir -p "$work/names" "$work/many"
for n in 01_test.txt ______.txt Ab_gjpqy.txt README.TXT; do echo "$n" >"$work/names/$n"; done
(cd "$work/names" && "$MOKUREN_UNLHA" a "$work/NAMES.LZH" ./* >/dev/null)
for i in $(seq -w 1 3000); do echo "entry $i" >"$work/many/file_$i.txt"; done
(cd "$work/many" && "$MOKUREN_UNLHA" a "$work/MANY.LZH" ./* >/dev/null)
head -c 40000 /dev/urandom >"$work/names/forty_KiB.bin"

# shellcheck disable=SC2016  # the inner shell expands the variables exported above
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
  set -u
  openbox --sm-disable >/dev/null 2>&1 &
  sleep 1
  shot() { sleep "${2:-1}"; import -window root "$MOKUREN_SHOTS/$1.png"; echo "$MOKUREN_SHOTS/$1.png"; }
  start() {
    "$MOKUREN_BIN" "$1" >/dev/null 2>&1 & pid=$!
    for _ in $(seq 100); do
      win=$(xdotool search --name "Mokuren MK4" 2>/dev/null | head -1) && [ -n "$win" ] && break
      sleep 0.1
    done
    sleep 1
  }
  stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; }

  # Lines with underscores; the first line is current (focus frame).
  start "$MOKUREN_WORK/NAMES.LZH"
  shot 1-underscores 0.5
  # Select all, then Home: only the first line stays selected.
  xdotool key alt+e a; sleep 0.3; xdotool key Home
  shot 2-home-after-select-all 0.5
  # The version box, titled MOKUREN in full.
  xdotool key alt+h a
  shot 3-version-box
  xdotool key Return
  # Extract: the Save As dialog with its size and date columns.
  xdotool key alt+f f
  shot 4-save-as-dialog 1.5
  xdotool key Escape
  # A narrow window scrolled sideways: the header moves with the lines.
  xdotool windowsize "$win" 260 300; sleep 0.5
  # The right arrow of the horizontal scroll bar of the list, near the bottom right corner.
  xdotool mousemove --window "$win" 245 292 click --repeat 15 1
  shot 5-narrow-scrolled 0.5
  stop

  # Deleting every entry of 3,000: the progress panel with the whole operation and Cancel.
  start "$MOKUREN_WORK/MANY.LZH"
  xdotool key alt+e a; sleep 0.3; xdotool key alt+f d
  shot 6-delete-progress 2.5
  xdotool key Escape
  shot 7-after-cancel 1.5
  stop
'
