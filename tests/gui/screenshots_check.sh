#!/usr/bin/env bash
# screenshots_check.sh SCREENS NAME...: runs the screens program as scripts/screenshots.sh does and
# checks that each named window left a PNG that is not of one colour.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
screens=$1; shift
out=$(mktemp -d "${TMPDIR:-/tmp}/zarn-screens.XXXXXX")
trap 'rm -rf "$out"' EXIT
bash "$here/run_screens.sh" "$screens" "$out"
python3 - "$out" "$@" <<'PY'
import struct, sys, zlib

def pixels(path):
    """The rows of an 8-bit, non-interlaced PNG as the bytes of each pixel."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and interlace == 0, "unexpected PNG form"
    step = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw, stride, previous, seen = zlib.decompress(idat), width * step, bytearray(width * step), set()
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1: line[i] = (line[i] + left) & 255
            elif kind == 2: line[i] = (line[i] + up) & 255
            elif kind == 3: line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                a, b, c = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if a <= b and a <= c else up if b <= c else corner)) & 255
        seen.update(bytes(line[i:i + step]) for i in range(0, stride, step))
        previous = line
    return seen

out, names, bad = sys.argv[1], sys.argv[2:], 0
for name in names:
    path = f"{out}/{name}.png"
    try:
        colours = len(pixels(path))
    except (OSError, AssertionError) as failure:
        print(f"{name}.png: {failure}")
        bad += 1
        continue
    print(f"{name}.png: {colours} colours")
    if colours < 2:
        bad += 1
sys.exit(1 if bad else 0)
PY
