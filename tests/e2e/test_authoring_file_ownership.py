"""Item files keep what the user set on them when `rehash`, `add-activity` and `baseline` rewrite
them, as a write in place would: a file the user may not write is refused with the permission
error and left untouched; a file with a second name, or owned by another user, keeps its links,
owner and mode; a file the user may write in a folder they may not write is written; a file of
a group the user is not in keeps its group (written in place), and one that root replaces keeps
its group too; a file keeps its access control list, not its folder's default.

The commands run as an unprivileged user: the test's own user, or `nobody` when the test runs as
root (who may write any file), so that the system judges permissions as it would for a user."""

import os
import shutil
import stat
import subprocess
import tempfile
from pathlib import Path

import pytest

from support import authoring_repo

NOBODY = 65534
AS_ROOT = os.geteuid() == 0


def can_drop_to_nobody():
    if not AS_ROOT or shutil.which("setpriv") is None:
        return False
    probe = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                            "--", "true"], capture_output=True)
    return probe.returncode == 0


UNPRIVILEGED = not AS_ROOT or can_drop_to_nobody()
pytestmark = pytest.mark.skipif(not UNPRIVILEGED, reason="no unprivileged user to run vell as")
USER = NOBODY if AS_ROOT else os.geteuid()
GROUP = NOBODY if AS_ROOT else os.getegid()

REQUIREMENT = (
    'id = "REQ-SYS-0001"\ntitle = "Start"\ncategory = "SYS"\ntype = "Functional"\n'
    'state = "Draft"\npriority = "Medium"\nstatement = "The system shall start."\n\n'
    '[verification]\nmethod = "Test"\nlevel = "System"\nphase = "Development"\n'
)

# Each command, and the text it puts into the requirement file when it writes it.
COMMANDS = {
    "rehash": (["rehash", "--all"], b"content_hash = "),
    "add-activity": (["add-activity", "REQ-SYS-0001", "--name", "Power loss"], b"Power loss"),
    "baseline": (["baseline", "1.0.0"], b'baselined_by = "Ann"'),
}


def git(root, *args):
    # The test runs git in a repository its unprivileged user owns.
    env = dict(os.environ, GIT_CONFIG_COUNT="1", GIT_CONFIG_KEY_0="safe.directory",
               GIT_CONFIG_VALUE_0="*", GIT_CONFIG_NOSYSTEM="1", HOME=str(root.parent))
    return subprocess.run(["git", *args], cwd=root, env=env, check=True, capture_output=True,
                          text=True).stdout


def committed_repo(place):
    """A repository below `place` whose one requirement file is committed."""
    root = authoring_repo(place / "repo", "requirements",
                          files={"requirements/REQ-SYS-0001.toml": REQUIREMENT})
    git(root, "init", "-q")
    git(root, "config", "user.name", "Ann")
    git(root, "config", "user.email", "ann@example.com")
    git(root, "add", "-A")
    git(root, "commit", "-qm", "requirements")
    return root


def give_to_user(place):
    """Everything below `place` given to the unprivileged user the commands run as."""
    for parent, folders, files in os.walk(place):
        for name in folders + files:
            os.chown(os.path.join(parent, name), USER, GROUP)


def read_only(root, item):
    item.chmod(0o444)


def another_owner(root, item):
    item.chmod(0o666)
    os.chown(item, 0, 0)


def hard_linked(root, item):
    os.link(item, root / "REQ-SYS-0001.toml.link")


def in_a_read_only_folder(root, item):
    item.parent.chmod(0o555)


USERS = 100  # Debian's group `users`, which `nobody` is not in


def of_a_group_the_user_is_not_in(root, item):
    os.chown(item, USER, USERS)
    item.chmod(0o664)


# How the file is set up, and whether the command must refuse to write it.
CASES = {
    "read-only": (read_only, True),
    "owned by another user": (another_owner, False),
    "hard-linked": (hard_linked, False),
    "writable in a read-only folder": (in_a_read_only_folder, False),
    "of a group the user is not in": (of_a_group_the_user_is_not_in, False),
}


@pytest.fixture
def place():
    """A folder the unprivileged user can reach (the test's temporary folders may be private
    to the user running the tests)."""
    folder = Path(tempfile.mkdtemp(prefix="vell-ownership-"))
    folder.chmod(0o755)
    yield folder
    for parent, folders, _ in os.walk(folder):
        for name in folders:
            os.chmod(os.path.join(parent, name), 0o755)
    shutil.rmtree(folder)


@pytest.mark.parametrize("command", COMMANDS)
@pytest.mark.parametrize("case", CASES)
def test_an_item_file_keeps_what_the_user_set_on_it(place, case, command):
    if case in ("owned by another user", "of a group the user is not in") and not AS_ROOT:
        pytest.skip("only root can give a file to another user or group")
    set_up, refused = CASES[case]
    args, written = COMMANDS[command]
    root = committed_repo(place)
    give_to_user(place)
    item = root / ".vell" / "requirements" / "REQ-SYS-0001.toml"
    set_up(root, item)
    before = os.stat(item)
    folder_mode = stat.S_IMODE(os.stat(item.parent).st_mode)
    head = git(root, "rev-parse", "HEAD")

    drop = ["setpriv", f"--reuid={USER}", f"--regid={GROUP}", "--clear-groups", "--"] if AS_ROOT else []
    env = dict(os.environ, NO_COLOR="1", HOME=str(place), GIT_CONFIG_NOSYSTEM="1")
    result = subprocess.run([*drop, os.environ["VELL_BIN"], "--repo-root", str(root), *args],
                            env=env, capture_output=True, text=True)

    after = os.stat(item)
    text = item.read_bytes()
    if refused:
        assert result.returncode == 3, result.stderr
        assert f"io error on {item}: Permission denied (os error 13)" in result.stderr
        assert text == REQUIREMENT.encode()
        assert after.st_ino == before.st_ino
        assert git(root, "rev-parse", "HEAD") == head
        assert git(root, "tag", "-l") == ""
        return
    assert result.returncode == 0, result.stderr
    assert written in text
    # The file written is the file the user set up: its name, owner, mode and links stay.
    assert (after.st_ino, after.st_uid, after.st_gid, stat.S_IMODE(after.st_mode), after.st_nlink) == (
        before.st_ino, before.st_uid, before.st_gid, stat.S_IMODE(before.st_mode), before.st_nlink)
    if case == "hard-linked":
        assert (root / "REQ-SYS-0001.toml.link").read_bytes() == text
    assert stat.S_IMODE(os.stat(item.parent).st_mode) == folder_mode
    assert [name for name in os.listdir(item.parent)] == ["REQ-SYS-0001.toml"]
    if command == "baseline":
        assert git(root, "rev-parse", "vell/1.0.0^{commit}") == git(root, "rev-parse", "HEAD")
        assert git(root, "show", "HEAD:.vell/requirements/REQ-SYS-0001.toml").encode() == text


@pytest.mark.skipif(not AS_ROOT, reason="only root can give a file to another group")
@pytest.mark.parametrize("command", COMMANDS)
def test_a_file_root_replaces_keeps_its_group(place, command):
    args, written = COMMANDS[command]
    root = committed_repo(place)
    item = root / ".vell" / "requirements" / "REQ-SYS-0001.toml"
    os.chown(item, 0, USERS)
    item.chmod(0o2664)
    before = os.stat(item)

    env = dict(os.environ, NO_COLOR="1", HOME=str(place), GIT_CONFIG_NOSYSTEM="1")
    result = subprocess.run([os.environ["VELL_BIN"], "--repo-root", str(root), *args], env=env,
                            capture_output=True, text=True)

    assert result.returncode == 0, result.stderr
    assert written in item.read_bytes()
    after = os.stat(item)
    # Replaced (a new file), with the group and mode of the old one.
    assert after.st_ino != before.st_ino
    assert (after.st_uid, after.st_gid, stat.S_IMODE(after.st_mode)) == (0, USERS, 0o2664)
    assert [name for name in os.listdir(item.parent)] == ["REQ-SYS-0001.toml"]


def acl_of(path):
    return subprocess.run(["getfacl", "--omit-header", "--numeric", str(path)], check=True,
                          capture_output=True, text=True).stdout


@pytest.mark.skipif(shutil.which("setfacl") is None, reason="needs setfacl and getfacl (package acl)")
@pytest.mark.parametrize("command", COMMANDS)
def test_an_item_file_keeps_its_access_control_list(place, command):
    """The list lets user 1234 write the file; the folder's default list, which a new file in it
    gets, names user 4321. Rewritten, the file has its own list still and 1234 may write it."""
    args, written = COMMANDS[command]
    root = committed_repo(place)
    give_to_user(place)
    item = root / ".vell" / "requirements" / "REQ-SYS-0001.toml"
    if subprocess.run(["setfacl", "-d", "-m", "u:4321:rw-", str(item.parent)]).returncode != 0:
        pytest.skip("the file system of the temporary folders keeps no access control lists")
    subprocess.run(["setfacl", "-m", "u:1234:rw-", str(item)], check=True)
    before = acl_of(item)
    assert "user:1234:rw-" in before and "4321" not in before

    drop = ["setpriv", f"--reuid={USER}", f"--regid={GROUP}", "--clear-groups", "--"] if AS_ROOT else []
    env = dict(os.environ, NO_COLOR="1", HOME=str(place), GIT_CONFIG_NOSYSTEM="1")
    result = subprocess.run([*drop, os.environ["VELL_BIN"], "--repo-root", str(root), *args],
                            env=env, capture_output=True, text=True)

    assert result.returncode == 0, result.stderr
    assert written in item.read_bytes()
    assert acl_of(item) == before
    assert [name for name in os.listdir(item.parent)] == ["REQ-SYS-0001.toml"]
    if AS_ROOT:
        as_1234 = ["setpriv", "--reuid=1234", "--regid=1234", "--clear-groups", "--"]
        assert subprocess.run([*as_1234, "test", "-w", str(item)]).returncode == 0
