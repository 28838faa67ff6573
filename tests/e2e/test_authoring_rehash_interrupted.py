"""A rehash killed at any moment leaves every item file either as it was or as a finished
rehash writes it, never half written."""

import os
import random
import shutil
import signal
import subprocess
import time

from support import authoring_repo, plain_env

FILES = 400
ROUNDS = 8


def requirement(number):
    return (
        f'id = "REQ-SYS-{number:04d}"\n'
        f'title = "Requirement {number}"\n'
        'category = "SYS"\n'
        'type = "Functional"\n'
        'state = "Draft"\n'
        'priority = "Medium"\n'
        f'statement = "The system shall do thing {number}."\n'
        "\n[verification]\n"
        'method = "Test"\nlevel = "System"\nphase = "Development"\n'
    )


def texts(root):
    folder = root / ".vell" / "requirements"
    return {path.name: path.read_bytes() for path in folder.iterdir() if path.suffix == ".toml"}


def test_a_killed_rehash_leaves_each_file_old_or_new(vell, tmp_path):
    files = {f"requirements/REQ-SYS-{n:04d}.toml": requirement(n) for n in range(1, FILES + 1)}
    original = authoring_repo(tmp_path / "original", "requirements", files=files)
    before = texts(original)

    finished = tmp_path / "finished"
    shutil.copytree(original, finished)
    started = time.monotonic()
    result = vell("--repo-root", str(finished), "rehash", "--all", env=plain_env())
    full_run = time.monotonic() - started
    assert result.returncode == 0, result.stderr
    after = texts(finished)
    assert all(after[name] != before[name] for name in before)

    rng = random.Random(20241216)
    for round_number in range(ROUNDS):
        root = tmp_path / f"round-{round_number}"
        shutil.copytree(original, root)
        process = subprocess.Popen(
            [os.environ["VELL_BIN"], "--repo-root", str(root), "rehash", "--all"],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            env=plain_env(),
        )
        time.sleep(rng.uniform(0, full_run * 1.2))
        process.send_signal(signal.SIGKILL)
        process.wait()
        now = texts(root)
        assert set(now) == set(before), round_number
        for name, text in now.items():
            assert text in (before[name], after[name]), f"round {round_number}: {name} is torn"
