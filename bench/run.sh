#!/usr/bin/env bash
# Benchmark of zarn's command-line Mirror run against rsync (and unison where it is installed): installs rsync
# and GNU time when missing, builds zarn when build/zarn is not there, then runs bench/compare.py with the
# given file counts (default 10000 and 100000). Usage: bash bench/run.sh [--binary PATH] [--work FOLDER] [--keep] [COUNT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")

missing=()
command -v rsync >/dev/null || missing+=(rsync)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq "${missing[@]}"
fi
binary_given=no
for arg in "$@"; do
    case "$arg" in --binary|--binary=*) binary_given=yes ;; esac
done
if [ "$binary_given" = no ] && [ ! -x "$top/build/zarn" ]; then
    (cd "$top" && scripts/build.sh build)
fi
exec python3 "$here/compare.py" "$@"
