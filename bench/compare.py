#!/usr/bin/env python3
"""Times zarn's command-line Mirror run side by side with `rsync -a --delete` on identical trees.

For each file count: two identical left trees are built (bench/make_tree.py), one for each program,
each with an empty right folder. Then, in one run:
  (a) first run: the full left tree into the empty right one,
  (b) second run with nothing changed,
  (c) a run after 1% of the left files changed (the same files, bytes and times in both copies).
Each step prints both wall-clock times, their ratio (zarn / rsync) and each process's peak resident
memory (the largest process of each run, as GNU time reports it). The page cache is warm: the trees were
just written. zarn runs with a temporary HOME, so its project and history files stay in the work folder.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

GNU_TIME = "/usr/bin/time"
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_tree  # noqa: E402


def archive_string(text):
    data = text.encode()
    return "%d %s" % (len(data), text)


def mirror_project(name, left, right):
    """The stored text archive of a recursive Mirror project with one folder pair."""
    tokens = ["22 serialization::archive 4", "0 0", archive_string(name), archive_string(""), "0", "0"]
    tokens += ["0 0", "1 0", archive_string(left), "1 0", archive_string(right)]
    tokens += ["0", "4", archive_string(""), "1", "2"]  # folder mode, Mirror, template, recursive, tolerance
    tokens += ["0"] * 5  # rotation, rotation index, time stamp, shadow copy, reserved
    tokens += [archive_string("")] * 4  # the four name masks
    tokens += ["0"] * 20  # size and date filters
    tokens += ["0", archive_string(""), "0"] + ["0"] * 11  # shortcut, its folder, schedule and its fields
    tokens += ["0", archive_string(""), archive_string(""), "0", "0", "0"]  # run-as, real-time
    return " ".join(tokens) + "\n"


def timed(argv, env=None):
    """Wall-clock seconds and peak resident KiB of one process, which must succeed.

    GNU time measures the memory: a child forked from this script would report this script's own
    peak, which the kernel carries over an exec.
    """
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        status = subprocess.call([GNU_TIME, "-o", report.name, "-f", "%M"] + argv, env=env,
                                 stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        if status != 0:
            sys.exit("%s ended with status %d" % (argv[0], status))
        return elapsed, int(report.read().split()[-1])


def tree_listing(root):
    found = {}
    for path, folders, files in os.walk(root):
        for name in folders + files:
            full = os.path.join(path, name)
            info = os.lstat(full)
            found[os.path.relpath(full, root)] = None if name in folders else (info.st_size, int(info.st_mtime))
    return found


def check_equal(left, right, who):
    if tree_listing(left) != tree_listing(right):
        sys.exit("%s: the right tree differs from the left one" % who)


def bench(count, binary, work, keep):
    base = os.path.join(work, str(count))
    shutil.rmtree(base, ignore_errors=True)
    home = os.path.join(base, "home")
    trees = {who: (os.path.join(base, who, "left"), os.path.join(base, who, "right")) for who in ("zarn", "rsync")}
    print("\n%d files: building two identical trees in %s ..." % (count, base), flush=True)
    for left, right in trees.values():
        make_tree.build(left, count, seed=1, large=min(4, count))
        os.makedirs(right)
    # The project file may lie anywhere; zarn makes its own data folder under HOME for the history.
    os.makedirs(home)
    project = os.path.join(base, "bench.zarn.proj")
    with open(project, "w") as out:
        out.write(mirror_project("bench", *trees["zarn"]))
    env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8")
    env.pop("HOMEDRIVE", None)
    env.pop("HOMEPATH", None)
    zarn = [binary, "--nogui", "--project=" + project]
    rsync = ["rsync", "-a", "--delete", trees["rsync"][0] + "/", trees["rsync"][1] + "/"]

    print("%-30s %10s %10s %7s %12s %12s %10s" % ("step", "zarn s", "rsync s", "ratio", "zarn KiB", "rsync KiB",
                                                  "zarn B/file"))
    rows = []
    for step in ("(a) first Mirror", "(b) nothing changed", "(c) 1% changed"):
        if step.startswith("(c)"):
            when = int(time.time()) + 100
            for left, _ in trees.values():
                make_tree.change(left, 1, seed=2, when=when)
        zt, zm = timed(zarn, env)
        rt, rm = timed(rsync)
        for who, (left, right) in trees.items():
            check_equal(left, right, who + " " + step)
        rows.append((step, zt, rt, zm, rm))
        print("%-30s %10.2f %10.2f %7.2f %12d %12d %10d" % (step, zt, rt, zt / rt if rt else 0, zm, rm,
                                                           zm * 1024 // count), flush=True)
    if not keep:
        shutil.rmtree(base, ignore_errors=True)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(HERE, "..", "build", "zarn"))
    parser.add_argument("--work", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "zarn-bench"))
    parser.add_argument("--keep", action="store_true", help="keep the trees afterwards")
    parser.add_argument("counts", nargs="*", type=int, default=[10000, 100000])
    args = parser.parse_args()
    if not shutil.which("rsync") or not os.access(GNU_TIME, os.X_OK):
        sys.exit("rsync or GNU time is not installed (bench/run.sh installs them)")
    binary = os.path.abspath(args.binary)
    for count in args.counts:
        bench(count, binary, os.path.abspath(args.work), args.keep)
    return 0


if __name__ == "__main__":
    sys.exit(main())
