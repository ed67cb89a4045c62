#!/usr/bin/env bash
# run_screens.sh SCREENS OUT: runs the screens program under a fresh Xvfb display with the xcb
# platform, in a temporary home and XDG folders, saving one PNG per window into OUT.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
screens=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)
# Without a session bus the system's D-Bus library keeps a block to the end, which the address
# sanitizer's leak check reports; an address where no bus can be leaves it unallocated.
exec "$here/../run_isolated.sh" env QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$screens" "$out"
