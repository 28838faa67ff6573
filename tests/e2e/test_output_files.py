"""The file named by `report -o` and `export --output` is written as the shell's `>` writes
it: into the file itself, whatever sits at the path."""

import ctypes
import os
import re
import stat
import subprocess

import pytest

from reporting_repo import NEED, STAKEHOLDER, requirement
from support import authoring_repo, plain_env

OLD = "old text\n"
DATE_ROW = re.compile(rb"^\| \*\*Date\*\* \| \d{4}-\d{2}-\d{2} \|$", re.M)

# Each command: its arguments before the path, and the heading of its success lines.
COMMANDS = {
    "report": (["report", "-o"], "Report written"),
    "export": (["export", "--format", "csv", "--output"], "Requirements exported"),
}


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    root.mkdir()
    return authoring_repo(root, "requirements/SYS", "needs", "stakeholders", files={
        "requirements/SYS/REQ-SYS-0001.toml": requirement("REQ-SYS-0001", "Boot", "The system shall boot."),
        "needs/NEED-0001.toml": NEED,
        "stakeholders/STK-001.toml": STAKEHOLDER,
    })


def env_for(tmp_path):
    env = plain_env()
    env["GIT_CEILING_DIRECTORIES"] = str(tmp_path)
    return env


def run(repo, args, env, **kwargs):
    return subprocess.run([os.environ["VELL_BIN"], *args], cwd=repo, env=env, capture_output=True,
                          **kwargs)


def without_file_override():
    """Drops the capabilities that let root write any file, for the child about to run."""
    if os.geteuid() != 0:
        return None
    libc = ctypes.CDLL(None, use_errno=True)
    pr_capbset_drop, cap_dac_override, cap_dac_read_search = 24, 1, 2

    def drop():
        for capability in (cap_dac_override, cap_dac_read_search):
            if libc.prctl(pr_capbset_drop, capability, 0, 0, 0) != 0:
                os._exit(97)

    return drop


def expected_text(command, repo, env):
    """What the command writes, as it prints it (the report) or as a fresh file (the export)."""
    if command == "report":
        done = run(repo, ["report"], env)
        assert done.returncode == 0, done.stderr
        return done.stdout
    fresh = repo / "fresh.csv"
    assert run(repo, COMMANDS["export"][0] + [str(fresh)], env).returncode == 0
    return fresh.read_bytes()


def same_document(a, b):
    # The report's date row is today's date, which may turn between two runs.
    return DATE_ROW.sub(b"", a) == DATE_ROW.sub(b"", b)


@pytest.mark.parametrize("command", sorted(COMMANDS))
@pytest.mark.parametrize("target", ["stdout pipe", "hard link", "symlink", "read-only file",
                                    "device node"])
def test_the_output_path_is_written_in_place(repo, tmp_path, command, target):
    env = env_for(tmp_path)
    args, heading = COMMANDS[command]
    expected = expected_text(command, repo, env)
    out = tmp_path / "out.txt"
    out.write_text(OLD)
    preexec = None

    if target == "stdout pipe":
        # The path names standard output, a pipe: the text goes down the pipe, then the
        # success lines.
        done = run(repo, args + ["/dev/stdout"], env)
        assert (done.returncode, done.stderr) == (0, b"")
        document, _, rest = done.stdout.partition(f"  ✓ {heading}\n".encode())
        assert same_document(document, expected)
        assert "/dev/stdout" in rest.decode()
        return

    if target == "device node":
        # A null device of the test's own, so that a wrong write harms no system file.
        device = tmp_path / "null"
        try:
            os.mknod(device, stat.S_IFCHR | 0o666, os.makedev(1, 3))
            with open(device, "wb") as probe:
                probe.write(b"x")
        except OSError:
            pytest.skip("no device node can be made and written here")
        done = run(repo, args + [str(device)], env)
        assert (done.returncode, done.stderr) == (0, b"")
        assert stat.S_ISCHR(device.stat().st_mode)
        return

    if target == "hard link":
        alias = tmp_path / "alias.txt"
        os.link(out, alias)
        path = alias
    elif target == "symlink":
        link = tmp_path / "link.txt"
        link.symlink_to(out)
        path = link
    else:
        out.chmod(0o444)
        preexec = without_file_override()
        probe = subprocess.run(["/bin/sh", "-c", ': >> "$1"', "sh", str(out)],
                               preexec_fn=preexec, capture_output=True)
        if b"Permission denied" not in probe.stderr:
            pytest.skip("no way to run without the right to write any file here")
        path = out

    done = run(repo, args + [str(path)], env, preexec_fn=preexec)
    if target == "read-only file":
        assert (done.returncode, done.stdout) == (3, b"")
        assert "Permission denied (os error 13)" in done.stderr.decode()
        assert out.read_text() == OLD
        assert oct(out.stat().st_mode & 0o777) == oct(0o444)
        return
    assert (done.returncode, done.stderr) == (0, b"")
    assert same_document(out.read_bytes(), expected)
    if target == "hard link":
        assert os.stat(path).st_ino == out.stat().st_ino and out.stat().st_nlink == 2
        assert same_document(path.read_bytes(), expected)
    else:
        assert path.is_symlink() and os.readlink(path) == str(out)
