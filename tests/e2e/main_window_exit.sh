#!/usr/bin/env bash
# main_window_exit.sh ZARN [STARTS]: starts the built zarn STARTS times (once by default), each under
# a fresh Xvfb display with the xcb platform, in fresh temporary home and XDG folders; waits for its
# main window, focuses it (Xvfb has no window manager to do so) and chooses "&File", then "E&xit",
# with real key presses. Passes when every start ended with status 0.
#
# The display stays bare until zarn has its window: no window manager, no -noreset, and no X client
# of this script before zarn holds its instance lock, which it takes once its application has
# connected. An X server whose last client leaves resets and refuses connections for a moment, so
# a client of ours leaving early could fail the start, and one still connected could hide a zarn
# that leaves the server without a client between its display check and its application.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --inside ]; then
  zarn=$1
  starts=${2:-1}
  failed=0
  for start in $(seq "$starts"); do
    # Without a session bus the system's D-Bus library keeps a block to the end, which the address
    # sanitizer's leak check reports; an address where no bus can be leaves it unallocated.
    if ! "$here/../run_isolated.sh" env QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus \
        xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$zarn"; then
      echo "start $start of $starts failed"
      failed=$((failed + 1))
    fi
  done
  echo "$((starts - failed)) of $starts starts opened the window and exited"
  exit $((failed == 0 ? 0 : 1))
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

# Read from /proc, so that the display has no client of ours yet. An ended zarn stays a zombie
# until it is waited for.
lock="$XDG_RUNTIME_DIR/bv_zarn.lock"
ended() { [ "$(cut -d ' ' -f 3 "/proc/$pid/stat" 2>/dev/null || echo Z)" = Z ]; }
locked_or_ended() {
  ended && return 0
  local fd
  for fd in "/proc/$pid/fd/"*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$lock" ] && return 0
  done
  return 1
}
until_true locked_or_ended
if ended; then
  status=0
  wait "$pid" || status=$?
  trap - EXIT
  echo "zarn ended with status $status before it opened its window"
  exit 1
fi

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
