#!/usr/bin/env python3
"""Times zarn's command-line Mirror run side by side with `rsync -a --delete` on identical trees, and
with unison (`-batch -force LEFT -times`) where it is installed.

For each file count: identical left trees are built (bench/make_tree.py), one for each program,
each with an empty right folder. Then, in one run:
  (a) first run: the full left tree into the empty right one,
  (b) second run with nothing changed,
  (c) a run after 1% of the left files changed (the same files, bytes and times in both copies).
Each step prints the wall-clock times, their ratios to rsync's and each process's peak resident
memory (the largest process of each run, as GNU time reports it), also per file: all of zarn's peak,
and the part above the peak of a run on an empty tree. The programs run back to back in each step, so
they see the same load; the machine's core count and load are printed first. The page cache is warm:
the trees were just written. zarn and unison run with a temporary HOME, so their project, history and
archive files stay in the work folder.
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


def empty_run_peak(binary, base, env):
    """zarn's peak resident KiB on a pair of empty folders: what a run costs before its first file."""
    left, right = os.path.join(base, "empty", "left"), os.path.join(base, "empty", "right")
    os.makedirs(left)
    os.makedirs(right)
    project = os.path.join(base, "empty.zarn.proj")
    with open(project, "w") as out:
        out.write(mirror_project("empty", left, right))
    return timed([binary, "--nogui", "--project=" + project], env)[1]


def bench(count, binary, work, keep):
    base = os.path.join(work, str(count))
    shutil.rmtree(base, ignore_errors=True)
    home = os.path.join(base, "home")
    programs = ["zarn", "rsync"] + (["unison"] if shutil.which("unison") else [])
    trees = {who: (os.path.join(base, who, "left"), os.path.join(base, who, "right")) for who in programs}
    print("\n%d files: building %d identical trees in %s ..." % (count, len(trees), base), flush=True)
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
    commands = {
        "zarn": ([binary, "--nogui", "--project=" + project], env),
        "rsync": (["rsync", "-a", "--delete", trees["rsync"][0] + "/", trees["rsync"][1] + "/"], None),
    }
    if "unison" in trees:
        left, right = trees["unison"]
        os.makedirs(os.path.join(base, "unison-home"))
        commands["unison"] = (["unison", left, right, "-batch", "-force", left, "-times", "-silent"],
                              dict(os.environ, HOME=os.path.join(base, "unison-home")))
    empty_peak = empty_run_peak(binary, base, env)

    print("cores: %d, load average: %s" % (os.cpu_count(), " ".join("%.2f" % x for x in os.getloadavg())))
    header = "%-22s %8s %8s %6s" % ("step", "zarn s", "rsync s", "ratio")
    if "unison" in trees:
        header += " %9s %6s" % ("unison s", "ratio")
    header += " %10s %10s %11s %11s" % ("zarn KiB", "rsync KiB", "zarn B/file", "above empty")
    if "unison" in trees:
        header += " %10s" % "unison KiB"
    print(header)
    rows = []
    for step in ("(a) first Mirror", "(b) nothing changed", "(c) 1% changed"):
        if step.startswith("(c)"):
            when = int(time.time()) + 100
            for left, _ in trees.values():
                make_tree.change(left, 1, seed=2, when=when)
        results = {who: timed(*commands[who]) for who in programs}
        for who, (left, right) in trees.items():
            check_equal(left, right, who + " " + step)
        (zt, zm), (rt, rm) = results["zarn"], results["rsync"]
        rows.append((step, results))
        line = "%-22s %8.2f %8.2f %6.2f" % (step, zt, rt, zt / rt if rt else 0)
        if "unison" in results:
            ut = results["unison"][0]
            line += " %9.2f %6.2f" % (ut, ut / rt if rt else 0)
        line += " %10d %10d %11d %11d" % (zm, rm, zm * 1024 // count, max(0, zm - empty_peak) * 1024 // count)
        if "unison" in results:
            line += " %10d" % results["unison"][1]
        print(line, flush=True)
    print("zarn on two empty folders: %d KiB" % empty_peak)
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
