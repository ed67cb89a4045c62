#!/usr/bin/env bash
# Installs what is missing, builds Zarn and starts it with the given options.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/zarn" "$@"
