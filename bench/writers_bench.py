#!/usr/bin/python3
"""The writing commands of two vell builds, before and after a change, in one run: `vell
rehash --all` over a repository of stale requirements (10,000 unless told) and `vell add` of
one requirement into a small repository. The two builds take turns, each round in the other
order, and each row reports the median wall time of each build and their ratio.

usage: writers_bench.py BEFORE AFTER [--requirements N] [--rounds N] [--dir DIR]

DIR (default: a new folder under /tmp, on disk) holds the repositories; /dev/shm measures
without the disk. Needs nothing but the two binaries and /usr/bin/python3."""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time
from pathlib import Path


def requirement(number):
    return (f'id = "REQ-SYS-{number:04d}"\ntitle = "Requirement {number}"\ncategory = "SYS"\n'
            'type = "Functional"\nstate = "Draft"\npriority = "Medium"\n'
            f'statement = "The system shall do thing {number}."\n\n'
            '[verification]\nmethod = "Test"\nlevel = "System"\nphase = "Development"\n')


def make_repo(vell, root, requirements):
    """A repository made by `vell init`, with `requirements` requirements without stored
    hashes; their texts by path."""
    root.mkdir()
    subprocess.run([vell, "init"], cwd=root, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    folder = root / ".vell" / "requirements" / "SYS"
    texts = {}
    for n in range(1, requirements + 1):
        path = folder / f"REQ-SYS-{n:04d}.toml"
        texts[path] = requirement(n)
        path.write_text(texts[path])
    return texts


def timed(argv, cwd):
    started = time.perf_counter()
    done = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    took = time.perf_counter() - started
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(map(str, argv))} failed: {done.stderr.decode()}")
    return took


def rehash_all(vell, repo, texts):
    for path, text in texts.items():
        path.write_text(text)
    return timed([vell, "rehash", "--all"], repo)


def add(vell, repo, texts):
    took = timed([vell, "add", "--category", "SYS", "--type", "Functional", "--title", "Added",
                  "--statement", "The system shall be added."], repo)
    for path in (repo / ".vell" / "requirements" / "SYS").iterdir():
        if path not in texts:
            path.unlink()
    return took


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--requirements", type=int, default=10_000)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--dir")
    args = parser.parse_args()
    builds = {"before": os.path.abspath(args.before), "after": os.path.abspath(args.after)}

    base = tempfile.mkdtemp(prefix="vell-writers-bench-", dir=args.dir)
    try:
        large = Path(base) / "large"
        small = Path(base) / "small"
        large_texts = make_repo(builds["before"], large, args.requirements)
        small_texts = make_repo(builds["before"], small, 3)
        rows = [(f"`rehash --all`, {args.requirements:,} stale requirements", rehash_all, large,
                 large_texts),
                ("`add` of one requirement beside 3", add, small, small_texts)]
        for label, measure, repo, texts in rows:
            times = {name: [] for name in builds}
            for round_ in range(args.rounds):
                order = list(builds) if round_ % 2 == 0 else list(reversed(builds))
                for name in order:
                    times[name].append(measure(builds[name], repo, texts))
            before = statistics.median(times["before"])
            after = statistics.median(times["after"])
            print(f"| {label}, median of {args.rounds} alternating runs | "
                  f"{before * 1000:.1f} ms | {after * 1000:.1f} ms | {after / before:.3f} |",
                  flush=True)
    finally:
        shutil.rmtree(base)


if __name__ == "__main__":
    main()
