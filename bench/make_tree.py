#!/usr/bin/env python3
"""Builds a reproducible folder tree for the benchmarks, or changes a share of its files.

  make_tree.py build ROOT COUNT [--seed N] [--large N]
  make_tree.py change ROOT PERCENT [--seed N] [--time T]

"build" writes COUNT files below ROOT: small files of mixed sizes in nested folders (up to four
levels, about 40 entries a folder), plus a few large ones (--large, 64 MiB each). The same seed
gives the same names, bytes and modification times, so two trees built alike are identical.

"change" rewrites PERCENT per cent of the files (chosen by the seed, in sorted order) with new bytes of
a new size and sets their modification time to T (default: 100 seconds after the newest of them), so
that the same call on two identical trees leaves two identical trees.
"""
import argparse
import os
import random
import sys

SMALL_SIZES = [(0.80, 0, 4096), (0.18, 4096, 32768), (0.02, 32768, 262144)]
LARGE_SIZE = 64 * 1024 * 1024
FILES_PER_FOLDER = 40
BASE_TIME = 1_700_000_000


def pick_size(rng):
    roll = rng.random()
    for share, low, high in SMALL_SIZES:
        if roll < share:
            return rng.randrange(low, high + 1)
        roll -= share
    return SMALL_SIZES[-1][2]


def payload(rng, size):
    # Random-looking bytes without the cost of drawing each one: a random block repeated.
    block = rng.randbytes(min(size, 65536)) if size else b""
    reps, rest = divmod(size, len(block)) if block else (0, 0)
    return block * reps + block[:rest]


def folder_of(index):
    # Files are spread over a tree: folder i holds FILES_PER_FOLDER files and has up to 8 sub-folders.
    folder = index // FILES_PER_FOLDER
    parts = []
    while folder:
        folder -= 1
        parts.append("d%d" % (folder % 8))
        folder //= 8
    return os.path.join(*reversed(parts)) if parts else ""


def write_file(path, data, mtime):
    with open(path, "wb") as out:
        out.write(data)
    os.utime(path, (mtime, mtime))


def build(root, count, seed, large):
    rng = random.Random(seed)
    os.makedirs(root, exist_ok=True)
    for index in range(count):
        folder = os.path.join(root, folder_of(index))
        os.makedirs(folder, exist_ok=True)
        size = LARGE_SIZE if index < large else pick_size(rng)
        write_file(os.path.join(folder, "f%06d.dat" % index), payload(rng, size), BASE_TIME + index)
    # Folders get fixed times too, so that copies of the tree compare equal in every way.
    for path, _, _ in sorted(os.walk(root), reverse=True):
        os.utime(path, (BASE_TIME, BASE_TIME))


def all_files(root):
    found = []
    for path, folders, files in os.walk(root):
        folders.sort()
        found.extend(os.path.join(path, name) for name in sorted(files))
    return sorted(found)


def change(root, percent, seed, when):
    files = all_files(root)
    rng = random.Random(seed)
    chosen = sorted(rng.sample(files, max(1, len(files) * percent // 100)) if files else [])
    if when is None:
        when = max((int(os.stat(f).st_mtime) for f in chosen), default=BASE_TIME) + 100
    for path in chosen:
        write_file(path, payload(rng, pick_size(rng)), when)
    return len(chosen)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    b = sub.add_parser("build")
    b.add_argument("root")
    b.add_argument("count", type=int)
    b.add_argument("--seed", type=int, default=1)
    b.add_argument("--large", type=int, default=4)
    c = sub.add_parser("change")
    c.add_argument("root")
    c.add_argument("percent", type=int)
    c.add_argument("--seed", type=int, default=2)
    c.add_argument("--time", type=int, default=None)
    args = parser.parse_args()
    if args.command == "build":
        build(args.root, args.count, args.seed, min(args.large, args.count))
    else:
        print(change(args.root, args.percent, args.seed, args.time))
    return 0


if __name__ == "__main__":
    sys.exit(main())
