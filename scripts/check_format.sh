#!/usr/bin/env bash
# check_format.sh: fails when a C++ file of the source and test folders is not as clang-format (with
# the committed .clang-format) would write it, and names each such file. Build folders are not read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 1; }

source scripts/folders.sh
folders=()
for folder in "${!may_use[@]}" "${test_folders[@]}"; do
  [ -d "$folder" ] && folders+=("$folder")
done
names=()
for extension in "${source_extensions[@]}"; do
  names+=(-o -name "*.$extension")
done
unformatted=$(find "${folders[@]}" -type f \( "${names[@]:1}" \) -print0 |
  xargs -0 -r -n 16 -P "$(nproc)" sh -c 'for f; do clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"; done' sh |
  sort)
if [ -n "$unformatted" ]; then
  echo "format: these files differ from .clang-format (clang-format -i makes them match):" >&2
  echo "$unformatted" >&2
  exit 1
fi
echo "format: every C++ file matches .clang-format"
