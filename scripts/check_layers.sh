#!/usr/bin/env bash
# check_layers.sh: fails when a source file includes a header of a folder that its own folder may not
# use, or names a header by a path that climbs with "..", which would slip past that rule. Each folder
# may use itself and the folders listed for it; tests/ and bench/ may use anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source scripts/folders.sh
ours=" ${!may_use[*]} "

broken=0
for folder in "${!may_use[@]}"; do
  [ -d "$folder" ] || continue
  allowed=" ${may_use[$folder]} "
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    echo "$file:${rest%%:*}: includes a path that climbs with \"..\"; name the header from the top (\"sync/x.hpp\")" >&2
    broken=1
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*/)?\.\./' "$folder" \
             --include='*.cpp' --include='*.hpp' --include='*.h' || true)
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    header=$(sed -E 's/^[^"]*"([^"]*)".*/\1/' <<<"${rest#*:}")
    used=${header%%/*}
    # Only headers of our own folders are ruled; a header of the same folder may be named bare.
    [[ $header == */* && $ours == *" $used "* ]] || continue
    if [[ $allowed != *" $used "* ]]; then
      echo "$file:$line: includes \"$header\", but $folder/ may use only:${allowed% }" >&2
      broken=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" \
             --include='*.cpp' --include='*.hpp' --include='*.h' || true)
done
[ "$broken" -eq 0 ] && echo "layers: every include is allowed"
exit "$broken"
