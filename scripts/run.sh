#!/usr/bin/env bash
# Sets everything up, builds, and opens Mokuren on the bundled sample archive.
# Without a display it runs the window under Xvfb instead, saves a picture of it and says where.
# Usage: scripts/run.sh [screenshot.png]   (default: build/dev/mokuren-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dev
root=$PWD
sample=$root/build/dev/samples/SAMPLE.LZH
program=$root/build/dev/bin/mokuren

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$program" "$sample"
fi

shot=${1:-build/dev/mokuren-window.png}
[[ $shot == /* ]] || shot=$root/$shot
title="Mokuren MK4 16bit Ver.97.08  $sample"
export MOKUREN_RUN_PROGRAM=$program MOKUREN_RUN_SAMPLE=$sample MOKUREN_RUN_SHOT=$shot MOKUREN_RUN_TITLE=$title
# Inside Xvfb: start the window, wait until it is mapped and has painted, photograph it, end it.
# shellcheck disable=SC2016  # the inner shell expands the variables exported above
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
  "$MOKUREN_RUN_PROGRAM" "$MOKUREN_RUN_SAMPLE" & pid=$!
  for _ in $(seq 150); do
    xwininfo -root -tree 2>/dev/null | grep -qF "\"$MOKUREN_RUN_TITLE\"" && break
    kill -0 $pid 2>/dev/null || { echo "mokuren ended early" >&2; exit 1; }
    sleep 0.2
  done
  sleep 1
  import -window root -crop 640x480+0+0 "$MOKUREN_RUN_SHOT"
  kill $pid; wait $pid 2>/dev/null || true
'
echo "No display here: ran Mokuren on $sample under Xvfb and saved a screenshot to $shot"
