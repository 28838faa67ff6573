"""A rehash killed at any moment leaves every item file either as it was or as a finished
rehash writes it, never half written; what the killed run had begun to write is never taken
for an item and is gone after the next run."""

import os
import random
import signal

import pytest

from interrupted import entries, files_below, limited_open_files, run_killed, timed
from support import authoring_repo, numbered_requirement as requirement, plain_env

FILES = 10_000
# Each group restores the stale files and kills that many runs in a row, each going on from
# what the one before left, before a run that finishes.
GROUPS = 6
KILLS_PER_GROUP = 5


def texts(folder, names):
    return {name: (folder / name).read_bytes() for name in names}


def test_a_killed_rehash_leaves_each_file_old_or_new_and_no_temporary(vell, tmp_path):
    files = {f"requirements/REQ-SYS-{n:04d}.toml": requirement(n) for n in range(1, FILES + 1)}
    root = authoring_repo(tmp_path / "repo", "requirements", files=files)
    folder = root / ".vell" / "requirements"
    names = entries(folder)
    before = texts(folder, names)

    def rehash():
        return vell("--repo-root", str(root), "rehash", "--all", env=plain_env())

    result, full_run = timed(rehash)
    assert result.returncode == 0, result.stderr
    after = texts(folder, names)
    assert all(after[name] != before[name] for name in names)

    rng = random.Random(20241216)
    argv = [os.environ["VELL_BIN"], "--repo-root", str(root), "rehash", "--all"]
    for group in range(GROUPS):
        for name, text in before.items():
            (folder / name).write_bytes(text)
        for kill in range(KILLS_PER_GROUP):
            run_killed(argv, rng.uniform(0, full_run * 1.1), plain_env())
            where = f"group {group}, kill {kill}"
            for name, text in texts(folder, names).items():
                assert text in (before[name], after[name]), f"{where}: {name} is torn"
            # Whatever else is there is hidden and no item file, so no load takes it for one.
            for extra in entries(folder) - names:
                assert extra.startswith(".") and not extra.endswith(".toml"), f"{where}: {extra}"
        finished = rehash()
        assert finished.returncode == 0, finished.stderr
        assert entries(folder) == names, f"group {group}: left behind"
        assert texts(folder, names) == after


SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
SIGNALLED_RUNS = 4

# The files of each layout by their path below `.vell`, their folders, and the open files
# allowed (None: as many as the test runner may open). Spread over more folders than the
# limit, a batch that kept a descriptor for each folder would fail.
LAYOUTS = {
    "one folder": (
        {f"requirements/REQ-SYS-{n:04d}.toml": requirement(n) for n in range(1, FILES + 1)},
        ["requirements"], None),
    "1,500 folders, 256 open files": (
        {f"requirements/F{n:04d}/REQ-SYS-{n:04d}.toml": requirement(n) for n in range(1, 1501)},
        ["requirements", *(f"requirements/F{n:04d}" for n in range(1, 1501))], 256),
}


@pytest.mark.parametrize("layout", LAYOUTS)
def test_a_rehash_ended_by_a_signal_leaves_each_file_old_or_new_and_nothing_else(vell, tmp_path,
                                                                                  layout):
    """Ctrl-C, a CI runner's SIGTERM or a closed terminal's SIGHUP: the run ends by that
    signal, and what it had begun to write is gone with it, without waiting for another run.
    However many folders the files lie in, a run needs only a few open files."""
    files, folders, open_files = LAYOUTS[layout]
    root = authoring_repo(tmp_path / "repo", *folders, files=files)
    folder = root / ".vell" / "requirements"
    names = files_below(folder)
    before = texts(folder, names)

    argv = [os.environ["VELL_BIN"], "--repo-root", str(root), "rehash", "--all"]
    result, full_run = timed(lambda: vell(
        *argv[1:], env=plain_env(),
        preexec_fn=None if open_files is None else lambda: limited_open_files(open_files)))
    assert result.returncode == 0, result.stderr
    after = texts(folder, names)
    assert all(after[name] != before[name] for name in names)

    rng = random.Random(20261217)
    for with_signal in SIGNALS:
        for run in range(SIGNALLED_RUNS):
            where = f"{with_signal.name}, run {run}"
            for name, text in before.items():
                (folder / name).write_bytes(text)
            status = run_killed(argv, rng.uniform(0, full_run), plain_env(),
                                with_signal=with_signal, open_files=open_files)
            assert status in (-with_signal, 0), f"{where}: exit status {status}"
            extra = files_below(folder) - names
            assert not extra, f"{where}: {len(extra)} left behind, such as {sorted(extra)[:3]}"
            for name, text in texts(folder, names).items():
                assert text in (before[name], after[name]), f"{where}: {name} is torn"
