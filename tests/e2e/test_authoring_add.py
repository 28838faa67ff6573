"""`vell add`: the new requirement file, its report and the checks before anything is written."""

import json
import os
import re
import resource
import shutil
import signal
import subprocess

import pytest

from support import CONFIG, authoring_repo

GOLDEN = os.path.join(os.path.dirname(__file__), "..", "golden", "authoring")

NEED = """id = "NEED-0001"
title = "Start quickly"
state = "Draft"
statement = "Operators need the system ready within a minute."
"""

REQ_PATH = ".vell/requirements/SYS/REQ-SYS-0001.toml"
BASE = ["add", "--category", "SYS", "--type", "Functional", "--title", "Boot time",
        "--statement", "The system shall boot within 30 seconds."]
ACTIVITIES = ["--activity", "Cold boot timing", "--activity", "Warm boot timing"]


def golden(name):
    with open(os.path.join(GOLDEN, name), encoding="utf-8") as f:
        return f.read()


@pytest.fixture
def repo(tmp_path):
    return authoring_repo(tmp_path, "requirements", "needs", files={"needs/NEED-0001.toml": NEED})


def snapshot(root):
    """Every file below the root with its bytes, and every directory."""
    found = {}
    for base, dirs, files in os.walk(root):
        for d in dirs:
            found[os.path.relpath(os.path.join(base, d), root)] = None
        for f in files:
            path = os.path.join(base, f)
            with open(path, "rb") as handle:
                found[os.path.relpath(path, root)] = handle.read()
    return found


def test_add_writes_the_scaffolded_file_with_numbered_activities(vell, repo):
    result = vell(*BASE, *ACTIVITIES, cwd=repo)
    assert result.returncode == 0, result.stderr
    assert result.stdout == golden("add_success.txt")
    written = (repo / REQ_PATH).read_text(encoding="utf-8")
    assert written == golden("REQ-SYS-0001.toml")
    assert "content_hash" not in written


def test_add_json_reports_the_item_with_its_content_hash(vell, repo):
    result = vell("--json", *BASE, *ACTIVITIES, "--satisfies", "NEED-0001", cwd=repo)
    assert result.returncode == 0, result.stderr
    created = json.loads(result.stdout)
    assert list(created) == ["id", "path", "dry_run", "item"]
    assert created["id"] == "REQ-SYS-0001"
    assert created["path"] == REQ_PATH
    assert created["dry_run"] is False
    item = created["item"]
    assert re.fullmatch(r"v1:[0-9a-f]{64}", item["content_hash"])
    assert [a["id"] for a in item["verification"]["activities"]] == [
        "VA-SYS-0001-01", "VA-SYS-0001-02"]
    assert item["trace"]["satisfies"] == ["NEED-0001"]
    assert "content_hash" not in (repo / REQ_PATH).read_text(encoding="utf-8")

    # The reported hash is the one the file's own content yields.
    stale = json.loads(vell("--json", "rehash", "--all", "--dry-run", cwd=repo).stdout)
    hashes = {u["subject"]["id"]: u["hash"] for u in stale["updated"]}
    assert hashes["REQ-SYS-0001"] == item["content_hash"]


def test_add_dry_run_prints_the_file_and_touches_nothing(vell, repo):
    before = snapshot(repo)
    result = vell(*BASE, *ACTIVITIES, "--dry-run", cwd=repo)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "# would create " + REQ_PATH + "\n" + golden("REQ-SYS-0001.toml") + "\n"
    assert snapshot(repo) == before

    result = vell("--json", *BASE, "--dry-run", cwd=repo)
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout)["dry_run"] is True
    assert snapshot(repo) == before


def test_add_next_number_and_chosen_values(vell, repo):
    assert vell(*BASE, cwd=repo).returncode == 0
    result = vell("--json", "add", "--category", "SW", "--type", "Performance", "--title", "Parse",
                  "--statement", "The parser shall accept 1 MB in 1 s.", "--parent", "REQ-SYS-0001",
                  "--priority", "High", "--method", "Analysis", "--level", "System",
                  "--phase", "Release", "--criteria", "Measured on the reference board",
                  "--rationale", "Operators wait otherwise", cwd=repo)
    assert result.returncode == 0, result.stderr
    item = json.loads(result.stdout)["item"]
    assert item["id"] == "REQ-SW-0001"
    assert item["trace"]["parents"] == ["REQ-SYS-0001"]
    assert item["priority"] == "High"
    verification = item["verification"]
    assert (verification["method"], verification["level"], verification["phase"]) == (
        "Analysis", "System", "Release")
    assert verification["success_criteria"] == "Measured on the reference board"
    assert item["rationale"] == "Operators wait otherwise"
    assert (repo / ".vell/requirements/SW/REQ-SW-0001.toml").is_file()

    result = vell("--json", *BASE, cwd=repo)
    assert json.loads(result.stdout)["id"] == "REQ-SYS-0002"


@pytest.mark.parametrize(
    "change, message",
    [
        ({"--category": "sys"}, "unknown category `sys`; expected one of: SW, SYS"),
        ({"--type": "functional"}, "unknown type `functional`; expected one of: Functional, Performance"),
        ({"--priority": "Urgent"}, "unknown priority `Urgent`; expected one of: High, Medium, Low"),
        ({"--method": "Review"}, "unknown verification method `Review`; expected one of: Test, Analysis"),
        ({"--level": "Box"}, "unknown verification level `Box`; expected one of: Unit, System"),
        ({"--phase": "Beta"}, "unknown verification phase `Beta`; expected one of: Development, Release"),
        ({"--parent": "REQ-SYS-0099"}, "no requirement with ID `REQ-SYS-0099`"),
        ({"--satisfies": "NEED-0001,NEED-0002"}, "no need with ID `NEED-0002`"),
        ({"--category": "SW"}, "category `SW` requires a parent; pass --parent <ID>"),
    ],
)
def test_add_rejects_unknown_values_before_writing(vell, repo, change, message):
    args = list(BASE)
    for option, value in change.items():
        if option in args:
            args[args.index(option) + 1] = value
        else:
            args += [option, value]
    before = snapshot(repo)
    result = vell("--json", *args, cwd=repo)
    assert result.returncode == 2
    assert result.stdout == ""
    assert json.loads(result.stderr) == {"error": {"kind": "usage", "message": message}}
    assert snapshot(repo) == before


def test_add_refuses_to_overwrite_an_existing_file(vell, repo):
    target = repo / REQ_PATH
    target.parent.mkdir(parents=True)
    # A file that does not load as a requirement, so the allocator hands out its id again.
    target.write_text('id = "REQ-SYS-0001"\nbroken = true\n')
    before = target.read_bytes()
    result = vell(*BASE, cwd=repo)
    assert result.returncode == 3
    assert result.stdout == ""
    assert "io error on ./" + REQ_PATH + ": File exists" in result.stderr
    assert target.read_bytes() == before


def test_add_keeps_an_unsafe_category_key_out_of_the_path(vell, repo):
    config = repo / ".vell" / "config.toml"
    config.write_text(CONFIG + '\n[categories.".."]\nname = "Up"\nlevel = 3\n')
    before = snapshot(repo)
    args = list(BASE)
    args[args.index("--category") + 1] = ".."
    result = vell("--json", *args, cwd=repo)
    assert result.returncode == 2
    assert json.loads(result.stderr)["error"]["kind"] == "usage"
    assert snapshot(repo) == before


def test_add_reports_a_requirements_dir_outside_the_root_whole(vell, repo, tmp_path_factory):
    outside = tmp_path_factory.mktemp("elsewhere") / "reqs"
    config = repo / ".vell" / "config.toml"
    config.write_text(CONFIG.replace('requirements_dir = ".vell/requirements"',
                                     f'requirements_dir = "{outside}"'))
    outside.mkdir()
    result = vell("--json", *BASE, cwd=repo)
    assert result.returncode == 0, result.stderr
    expected = str(outside / "SYS" / "REQ-SYS-0001.toml")
    assert json.loads(result.stdout)["path"] == expected
    assert os.path.isfile(expected)


@pytest.fixture
def repo_without_unnamed_files(tmp_path):
    """The repository on a FUSE mount (bindfs) of a folder: a file system that cannot create
    a file without a name (O_TMPFILE), as FUSE, NFS and vfat cannot."""
    if shutil.which("bindfs") is None or shutil.which("fusermount") is None:
        pytest.skip("bindfs is not installed")
    real, mount = tmp_path / "real", tmp_path / "mount"
    real.mkdir()
    mount.mkdir()
    mounted = subprocess.run(["bindfs", "--no-allow-other", str(real), str(mount)],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        pytest.skip(f"cannot mount a FUSE file system here: {mounted.stderr.strip()}")
    try:
        try:
            os.close(os.open(mount, os.O_TMPFILE | os.O_WRONLY, 0o600))
            pytest.skip("this FUSE mount can create unnamed files")
        except OSError:
            pass
        yield authoring_repo(mount, "requirements")
    finally:
        subprocess.run(["fusermount", "-u", str(mount)], check=False)


def file_size_limit(limit):
    """In the child before it runs: it dies by SIGXFSZ, as a kill would end it, once a file it
    writes grows past `limit` bytes."""
    def limit_writes():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    return limit_writes


def test_add_killed_while_writing_leaves_no_file_on_a_file_system_without_unnamed_files(
        vell, repo_without_unnamed_files):
    repo = repo_without_unnamed_files
    killed = subprocess.run([os.environ["VELL_BIN"], *BASE, *ACTIVITIES], cwd=repo,
                            capture_output=True, preexec_fn=file_size_limit(100))
    assert killed.returncode == -signal.SIGXFSZ, killed.stderr
    # Nothing under the name: no half file that fails to load and refuses the next `add`.
    assert not (repo / REQ_PATH).exists()
    assert all(name.startswith(".") for name in os.listdir(repo / ".vell/requirements/SYS"))

    again = vell(*BASE, *ACTIVITIES, cwd=repo)
    assert again.returncode == 0, again.stderr
    assert (repo / REQ_PATH).read_text(encoding="utf-8") == golden("REQ-SYS-0001.toml")
    # The killed run's temporary went with this write into the folder.
    assert os.listdir(repo / ".vell/requirements/SYS") == ["REQ-SYS-0001.toml"]
    assert vell("lint", cwd=repo).returncode == 0
