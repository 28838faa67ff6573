"""A file that another program saves while `rehash --all` runs over 10,000 requirements (an
editor that writes a new file and renames it over the old one, or one that writes in place)
keeps the saved text, whenever the save comes: a run that would have replaced it leaves it as
it is, names it and exits 3, and every other file still gets its hash. A file removed meanwhile
(a checkout of a branch without it) is a change like any other: it stays removed and is named,
and the others land."""

import os
import random
import subprocess
import time

import pytest

from interrupted import entries, writing_in
from support import authoring_repo, numbered_requirement, plain_env

FILES = 10_000
ROUNDS = 2  # of each way of saving


def requirement(number):
    # The comment line is what the other program's save changes: to the same size, and
    # leaving the content hash as it is, so that only the bytes tell the saved text apart.
    return numbered_requirement(number, extra="# reviewed by: ann\n")


def texts(folder, names):
    return {name: (folder / name).read_bytes() for name in names}


def started_writing(argv, folder):
    """Starts argv; returns the process and the moment it first opened a file below `folder`
    for writing (or ended)."""
    process = subprocess.Popen(argv, env=plain_env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    while process.poll() is None and not writing_in(process.pid, folder):
        time.sleep(0.001)
    return process, time.monotonic()


@pytest.fixture(scope="module")
def stale_repo(tmp_path_factory):
    """10,000 requirements without a content hash: the root, the folder, the file names, their
    texts before and after a rehash, and how long a rehash writes (from its first write)."""
    root = authoring_repo(tmp_path_factory.mktemp("saved") / "repo", "requirements", files={
        f"requirements/REQ-SYS-{n:04d}.toml": requirement(n) for n in range(1, FILES + 1)})
    folder = root / ".vell" / "requirements"
    names = sorted(entries(folder))
    before = texts(folder, names)
    argv = [os.environ["VELL_BIN"], "--repo-root", str(root), "rehash", "--all"]
    process, writing = started_writing(argv, folder)
    _, stderr = process.communicate()
    assert process.returncode == 0, stderr
    writes_for = time.monotonic() - writing
    return root, folder, names, before, texts(folder, names), argv, writes_for


def save_by_rename(path, text):
    """As an editor that writes a new file beside the old one and renames it over it."""
    fresh = path.with_name(f".{path.name}.swp")
    fresh.write_bytes(text)
    os.replace(fresh, path)


def save_in_place(path, text):
    """As a program that truncates the file and writes it again."""
    with open(path, "wb") as f:
        f.write(text)


def remove(path, text):
    """As a checkout of a branch that does not have the file."""
    os.unlink(path)


@pytest.mark.parametrize("save", [save_by_rename, save_in_place, remove],
                         ids=["by rename", "in place", "removed"])
def test_a_file_saved_while_rehash_writes_keeps_the_saved_text(stale_repo, save):
    root, folder, names, before, after, argv, writes_for = stale_repo
    rng = random.Random(f"20261217 {save.__name__}")
    met = 0
    for round_number in range(ROUNDS):
        for name, text in before.items():
            (folder / name).write_bytes(text)
        # The first round saves one of the first files early in the writing, when the run has
        # surely read it and not yet replaced it, or removes one of the last, which it has not
        # read yet; the others any file at any moment.
        if round_number == 0:
            first = names[rng.randrange(8)] if save is not remove else names[-1 - rng.randrange(8)]
            name, delay = first, rng.uniform(0.02, 0.2) * writes_for
        else:
            name, delay = rng.choice(names), rng.uniform(0, writes_for)
        saved = None if save is remove else after[name].replace(b"# reviewed by: ann",
                                                                 b"# reviewed by: bob")
        process, writing = started_writing(argv, folder)
        time.sleep(max(0.0, writing + delay - time.monotonic()))
        save(folder / name, saved)
        _, stderr = process.communicate()
        where = f"round {round_number}, {name} after {delay:.3f} s"

        if saved is None:
            assert not (folder / name).exists(), f"{where}: the removed file was made again"
        else:
            assert (folder / name).read_bytes() == saved, f"{where}: the saved text was replaced"
        assert process.returncode in (0, 3), f"{where}: {stderr}"
        if process.returncode == 3:
            met += 1
            assert (f"{folder / name} changed while vell was writing; run the command again"
                    in stderr), f"{where}: {stderr}"
        for other, text in texts(folder, [other for other in names if other != name]).items():
            if other != name:
                assert text == after[other], f"{where}: {other} did not get its hash"
        kept = [other for other in names if saved is not None or other != name]
        assert sorted(entries(folder)) == kept, f"{where}: left behind"
    assert met > 0, "no run met the save: the rounds did not try what they are for"
