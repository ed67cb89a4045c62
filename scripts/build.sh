#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures (once) and builds Zarn into DIR with every core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}"
