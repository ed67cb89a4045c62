#!/usr/bin/env bash
# check_layers.sh: fails when a source file includes a header of a folder that its own folder may not
# use, or names a header in a way that would slip past that rule: by a path that climbs with "..", by
# a macro, or in a directive split by a line continuation. Each folder may use itself and the folders
# listed for it; tests/ and bench/ may use anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source scripts/folders.sh
ours=" ${!may_use[*]} "
includes=()
for extension in "${source_extensions[@]}"; do
  includes+=(--include="*.$extension")
done

# The directives that the line checks below cannot read, each by its first line. The compiler joins a
# line ending in a backslash (spaces after it too) with the next before it reads a directive, and
# takes the header of "#include NAME" from what the macro NAME expands to.
unreadable_includes() {
  grep -rlZ -e '' "$1" "${includes[@]}" | sort -z | xargs -0 -r awk '
    function check() {
      if (text !~ /^[ \t]*#[ \t]*include([^A-Za-z0-9_]|$)/)
        return
      if (joined) {
        print file ":" start ": an include split by a line continuation; write the directive on one line"
        return
      }
      operand = text
      sub(/^[ \t]*#[ \t]*include[ \t]*/, "", operand)
      if (operand !~ /^["<]/)
        print file ":" start ": includes by a name that is neither \"...\" nor <...> (a macro?); name the header itself"
    }
    FNR == 1 && open { check(); open = 0 }
    {
      if (!open) { text = ""; start = FNR; joined = 0; file = FILENAME }
      if (match($0, /\\[ \t]*$/)) {
        text = text substr($0, 1, RSTART - 1)
        open = joined = 1
        next
      }
      text = text $0
      open = 0
      check()
    }
    END { if (open) check() }'
}

broken=0
for folder in "${!may_use[@]}"; do
  [ -d "$folder" ] || continue
  allowed=" ${may_use[$folder]} "
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    echo "$file:${rest%%:*}: includes a path that climbs with \"..\"; name the header from the top (\"sync/x.hpp\")" >&2
    broken=1
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*/)?\.\./' "$folder" "${includes[@]}" || true)
  while IFS= read -r hit; do
    echo "$hit" >&2
    broken=1
  done < <(unreadable_includes "$folder")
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
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" "${includes[@]}" || true)
done
[ "$broken" -eq 0 ] && echo "layers: every include is allowed"
exit "$broken"
