#!/usr/bin/env bash
# Runs one test program in a fresh temporary HOME and XDG folders, so no test touches the real
# desktop or data folder, with a fixed time zone and locale unless the test sets its own. A stand-in
# systemctl comes first on PATH: it records its arguments in $ZARN_SYSTEMCTL_LOG, one call a line,
# and fails as on a machine without a user manager, so no test can reach a real one.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/zarn-test.XXXXXX")
trap 'chmod -R u+w "$root" 2>/dev/null; rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/config" "$root/config-dirs" "$root/runtime" "$root/desktop" "$root/tmp" "$root/bin"
chmod 0700 "$root/runtime"
cat >"$root/bin/systemctl" <<'STANDIN'
#!/bin/sh
echo "$*" >>"$ZARN_SYSTEMCTL_LOG"
echo "Failed to connect to bus: No medium found" >&2
exit 1
STANDIN
chmod 0755 "$root/bin/systemctl"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_CONFIG_DIRS="$root/config-dirs" \
       XDG_RUNTIME_DIR="$root/runtime" XDG_DESKTOP_DIR="$root/desktop" TMPDIR="$root/tmp" TZ=UTC \
       LC_ALL=C.UTF-8 PATH="$root/bin:$PATH" ZARN_SYSTEMCTL_LOG="$root/systemctl.log"
unset HOMEDRIVE HOMEPATH
"$@"
