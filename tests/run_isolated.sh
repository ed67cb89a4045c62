#!/usr/bin/env bash
# Runs one test program in a fresh temporary HOME and XDG folders, so no test touches the real
# desktop or data folder, with a fixed time zone and locale unless the test sets its own.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/zarn-test.XXXXXX")
trap 'chmod -R u+w "$root" 2>/dev/null; rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/config" "$root/runtime" "$root/desktop" "$root/tmp"
chmod 0700 "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/runtime" \
       XDG_DESKTOP_DIR="$root/desktop" TMPDIR="$root/tmp" TZ=UTC LC_ALL=C.UTF-8
unset HOMEDRIVE HOMEPATH
"$@"
