#!/usr/bin/env bash
# Benchmark of zarn's command-line Mirror run against rsync: installs rsync when missing, builds zarn
# when build/zarn is not there, then runs bench/compare.py with the given file counts (default 10000
# and 100000). Usage: bash bench/run.sh [--binary PATH] [--work FOLDER] [--keep] [COUNT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")

if ! command -v rsync >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq rsync
fi
binary_given=no
for arg in "$@"; do
    case "$arg" in --binary|--binary=*) binary_given=yes ;; esac
done
if [ "$binary_given" = no ] && [ ! -x "$top/build/zarn" ]; then
    (cd "$top" && scripts/build.sh build)
fi
exec python3 "$here/compare.py" "$@"
