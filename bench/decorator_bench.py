#!/usr/bin/python3
"""Collection of a test suite with and without the `verifies` decorator, in one run: a test
module of 2,000 tests (unless told) in a generated repository of 1,000 and of 10,000
requirements, collected by `python3 -m pytest --collect-only -q` in a fresh process each time,
once with every test decorated with one of the repository's activities and once with the same
tests undecorated (the module still imports `vell`). The two take turns, each round in the
other order, and each row gives both medians of the wall time and their ratio.

usage: decorator_bench.py [--package DIR] [--generator PROGRAM] [--requirements N ...]
                          [--tests N] [--rounds N] [--dir DIR] [--before DIR]

--package is the folder that holds the `vell` package (default build/python), --generator the
repository generator (default build/bench/generate_repo). --before DIR adds, once per size, the
decorated collection with the package in DIR (an older build), for a before-and-after row; at
10,000 requirements a build that searches every file for each decorator takes minutes. DIR
(default: a new folder under /tmp) holds the repositories. Needs pytest for /usr/bin/python3."""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PYTHON = "/usr/bin/python3"

# The index trusts a folder's stamp once the folder has been left alone this long (file
# systems with coarse clocks), so the repositories are measured as a user's usually are.
SETTLE_SECONDS = 3.5

ACTIVITY_ID = re.compile(r'^id = "(VA-[^"]+)"$', re.M)


def activity_ids(repo):
    """Every activity id of the repository's requirement files, in a stable order."""
    ids = []
    for path in sorted((repo / ".vell" / "requirements").rglob("*.toml")):
        ids.extend(ACTIVITY_ID.findall(path.read_text(encoding="utf-8")))
    return ids


def test_module(ids, tests, decorated):
    """A test module of `tests` tests, each decorated with an activity spread evenly over `ids`
    when `decorated`."""
    lines = ["from vell import verifies", ""]
    step = max(1, len(ids) // tests)
    for number in range(tests):
        lines.append("")
        if decorated:
            lines.append(f'@verifies("{ids[(number * step) % len(ids)]}")')
        lines.append(f"def test_{number:05d}():")
        lines.append(f"    assert {number} == {number}")
        lines.append("")
    return "\n".join(lines)


def make_repo(generator, root, requirements, tests):
    """A generated repository with the two test modules in tests/; their paths."""
    subprocess.run([generator, str(root), str(requirements)], check=True,
                   stdout=subprocess.DEVNULL)
    ids = activity_ids(root)
    (root / "tests").mkdir()
    modules = {}
    for name, decorated in (("plain", False), ("decorated", True)):
        modules[name] = root / "tests" / f"test_{name}.py"
        modules[name].write_text(test_module(ids, tests, decorated), encoding="utf-8")
    return modules


def collect(package, repo, module, tests):
    """Wall time of one collection of `module` in a fresh interpreter."""
    env = dict(os.environ, PYTHONPATH=str(package), PYTHONDONTWRITEBYTECODE="1")
    started = time.perf_counter()
    done = subprocess.run([PYTHON, "-m", "pytest", "--collect-only", "-q", "-p",
                           "no:cacheprovider", str(module)],
                          cwd=repo, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True)
    took = time.perf_counter() - started
    if done.returncode != 0 or f"{tests} tests collected" not in done.stdout:
        raise SystemExit(f"collecting {module} failed:\n{done.stdout[-2000:]}{done.stderr}")
    return took


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--package", default="build/python")
    parser.add_argument("--generator", default="build/bench/generate_repo")
    parser.add_argument("--requirements", type=int, nargs="+", default=[1_000, 10_000])
    parser.add_argument("--tests", type=int, default=2_000)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--dir")
    parser.add_argument("--before")
    args = parser.parse_args()
    package = Path(args.package).resolve()
    generator = os.path.abspath(args.generator)

    base = Path(tempfile.mkdtemp(prefix="vell-decorator-bench-", dir=args.dir))
    try:
        repos = {}
        for requirements in args.requirements:
            root = base / f"r{requirements}"
            repos[requirements] = (root, make_repo(generator, root, requirements, args.tests))
        time.sleep(SETTLE_SECONDS)
        print("| requirements | tests | without the decorator | with it | ratio |"
              + (" with the build before |" if args.before else ""))
        print("|---|---|---|---|---|" + ("---|" if args.before else ""))
        for requirements, (root, modules) in repos.items():
            times = {name: [] for name in modules}
            for round_ in range(args.rounds):
                order = list(modules) if round_ % 2 == 0 else list(reversed(modules))
                for name in order:
                    times[name].append(collect(package, root, modules[name], args.tests))
            plain = statistics.median(times["plain"])
            decorated = statistics.median(times["decorated"])
            row = (f"| {requirements:,} | {args.tests:,} | {plain:.3f} s | {decorated:.3f} s | "
                   f"{decorated / plain:.2f}× |")
            if args.before:
                before = collect(Path(args.before).resolve(), root, modules["decorated"],
                                 args.tests)
                row += f" {before:.3f} s ({before / plain:.1f}×) |"
            print(row, flush=True)
        print(f"\nmedians of {args.rounds} alternating rounds, wall time, {sys.platform}; "
              f"load average {os.getloadavg()[0]:.1f} at the end")
    finally:
        shutil.rmtree(base)


if __name__ == "__main__":
    main()
