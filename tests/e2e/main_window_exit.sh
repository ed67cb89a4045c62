#!/usr/bin/env bash
# main_window_exit.sh ZARN: starts the built zarn under a fresh Xvfb display with the xcb platform, in
# a temporary home and XDG folders, waits for its main window, focuses it (Xvfb has no window
# manager to do so) and chooses "&File", then "E&xit", with real key presses. Passes when zarn ended
# with status 0.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --inside ]; then
  # Without a session bus the system's D-Bus library keeps a block to the end, which the address
  # sanitizer's leak check reports; an address where no bus can be leaves it unallocated.
  exec "$here/../run_isolated.sh" env QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus \
      xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$1"
fi
zarn=$2
title="Zarn® - Zarnwell®"

# Polls until the command succeeds, for a minute at most; CTest's time-out bounds the whole test.
until_true() {
  local tries=600
  until "$@"; do
    tries=$((tries - 1))
    if [ "$tries" -eq 0 ]; then
      echo "gave up waiting for: $*"
      exit 1
    fi
    sleep 0.1
  done
}
visible_windows() {
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l
}

"$zarn" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

window=""
found_window() {
  window=$(xdotool search --onlyvisible --name "Zarnwell" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
until_true found_window
shown=$(xdotool getwindowname "$window")
if [ "$shown" != "$title" ]; then
  echo "the window is titled \"$shown\", not \"$title\""
  exit 1
fi
xdotool windowfocus --sync "$window"

before=$(visible_windows)
xdotool key --clearmodifiers alt+f
menu_open() { [ "$(visible_windows)" -gt "$before" ]; }
until_true menu_open
xdotool key --clearmodifiers x

status=0
wait "$pid" || status=$?
trap - EXIT
echo "zarn ended with status $status"
[ "$status" -eq 0 ]
