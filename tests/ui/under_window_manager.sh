#!/bin/sh
# Runs a command on the current X display with openbox managing its windows, as on a desktop:
# only then does the program's window become active and draw its focus frame. Without openbox
# the command runs unmanaged.
wm=
if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # Until the window manager has announced itself on the root window (at most 5 s).
  i=0
  while [ $i -lt 50 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    sleep 0.1
    i=$((i + 1))
  done
fi
"$@"
rc=$?
[ -n "$wm" ] && kill "$wm" 2>/dev/null
exit $rc
