#!/usr/bin/env bash
# screenshots.sh OUT: installs what is missing, builds Zarn and saves one PNG per window into OUT,
# each shown on sample data under Xvfb, for a person to look at.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: screenshots.sh OUT}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build"
bash "$root/tests/gui/run_screens.sh" "$root/build/tests/gui/zarn_screens" "$out"
ls "$out"/*.png
