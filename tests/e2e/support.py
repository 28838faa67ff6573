"""Helpers the end-to-end suites share: environments, git work trees and authoring repositories."""

import json
import os
import subprocess
import sys

CONFIG_PATH = os.path.join(os.path.dirname(__file__), "..", "golden", "authoring", "config.toml")
with open(CONFIG_PATH, encoding="utf-8") as _f:
    CONFIG = _f.read()

# The configuration fixture the unit tests share: every table, no category.
with open(os.path.join(os.path.dirname(__file__), "..", "fixtures", "config.toml"), encoding="utf-8") as _f:
    MINIMAL_CONFIG = _f.read()


def plain_env():
    """The test process's environment with colour switched off."""
    env = dict(os.environ)
    env["NO_COLOR"] = "1"
    return env


def git_env(home, name="Test", email="test@example.com"):
    """git's environment in a test: `home` as HOME, no system configuration, and `name` with
    `email` as author and committer."""
    return {
        "HOME": str(home),
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "GIT_CONFIG_NOSYSTEM": "1",
        "GIT_AUTHOR_NAME": name,
        "GIT_AUTHOR_EMAIL": email,
        "GIT_COMMITTER_NAME": name,
        "GIT_COMMITTER_EMAIL": email,
    }


def git_init(path, home):
    subprocess.run(["git", "init", "-q", str(path)], env=git_env(home), check=True)


def has_git_ancestor(path):
    return any((p / ".git").exists() or (p / ".git").is_symlink() for p in [path, *path.parents])


def git_work_tree(base, name):
    """An empty git work tree base/name, made with base/home as HOME."""
    root = base / name
    root.mkdir()
    home = base / "home"
    home.mkdir()
    git_init(root, home)
    return root


def commit_all(root):
    """Everything in the work tree that git_work_tree made at `root`, committed."""
    env = git_env(root.parent / "home")
    subprocess.run(["git", "add", "-A"], cwd=root, env=env, check=True)
    subprocess.run(["git", "commit", "-qm", "fixture"], cwd=root, env=env, check=True)


def numbered_requirement(number, extra=""):
    """Requirement REQ-SYS-<number> in category SYS without a content hash, with `extra` lines
    after its statement: many of them make a large repository."""
    return (
        f'id = "REQ-SYS-{number:04d}"\n'
        f'title = "Requirement {number}"\n'
        'category = "SYS"\n'
        'type = "Functional"\n'
        'state = "Draft"\n'
        'priority = "Medium"\n'
        f'statement = "The system shall do thing {number}."\n'
        f"{extra}"
        "\n[verification]\n"
        'method = "Test"\nlevel = "System"\nphase = "Development"\n'
    )


def requirement_with_activities(number, *activities):
    """Requirement REQ-SYS-<number> in category SYS with success criteria and an activity
    VA-SYS-<number>-NN named after each of `activities`."""
    text = numbered_requirement(number, "") + 'success_criteria = "The linked tests pass."\n'
    for index, name in enumerate(activities, start=1):
        text += (f'\n[[verification.activities]]\nid = "VA-SYS-{number:04d}-{index:02d}"\n'
                 f'name = "{name}"\n')
    return text


def verified_requirement(activities, id_="REQ-SYS-0001", title="Adding",
                         statement="The calculator shall add two numbers.", priority="Medium",
                         criteria=None):
    """A requirement in category SYS without a content hash, verified by test through
    `activities`, (id, name) pairs, with `criteria` as its success criteria when given."""
    text = (f'id = "{id_}"\ntitle = "{title}"\ncategory = "SYS"\ntype = "Functional"\n'
            f'state = "Draft"\npriority = "{priority}"\nstatement = "{statement}"\n\n'
            '[verification]\nmethod = "Test"\nlevel = "System"\nphase = "Development"\n')
    if criteria is not None:
        text += f'success_criteria = "{criteria}"\n'
    return text + "".join(f'\n[[verification.activities]]\nid = "{activity}"\nname = "{name}"\n'
                          for activity, name in activities)


def verifies_tests(*tests):
    """A pytest module whose tests each carry `@vell.verifies`: (activity, test name, body)
    triples, the body one line."""
    return "import vell\n" + "".join(
        f'\n\n@vell.verifies("{activity}")\ndef {name}():\n    {body}\n' for activity, name, body in tests)


def write_files(root, files):
    """Each of `files`, keyed by its path below `root`, its folders made; bytes as they are,
    text as UTF-8."""
    for rel, content in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content if isinstance(content, bytes) else content.encode("utf-8"))


def authoring_repo(root, *folders, files=None):
    """root with .vell/config.toml from CONFIG, the given folders below .vell and the given
    files, keyed by their path below .vell."""
    vell_dir = root / ".vell"
    vell_dir.mkdir(parents=True, exist_ok=True)
    for folder in folders:
        (vell_dir / folder).mkdir(parents=True)
    (vell_dir / "config.toml").write_text(CONFIG)
    for rel, text in (files or {}).items():
        (vell_dir / rel).write_text(text)
    return root


def verified_project(root, requirement, sources):
    """authoring_repo at `root` whose one requirement REQ-SYS-0001 is `requirement`, and the
    files `sources`, keyed by their path below `root`: the tests that verify it and the like."""
    authoring_repo(root, "requirements/SYS", "needs", "stakeholders",
                   files={"requirements/SYS/REQ-SYS-0001.toml": requirement})
    write_files(root, sources)
    return root


# What a writer says on stderr, once, when the lock has kept it waiting about a second, as text
# and in JSON mode; with the default root the folder is ./.vell.
LOCK_WAIT_MESSAGE = "waiting for another writer to release the lock on ./.vell"
LOCK_WAIT_LINE = f"  ! {LOCK_WAIT_MESSAGE}\n"
LOCK_WAIT_JSON_LINE = json.dumps({"warning": {"message": LOCK_WAIT_MESSAGE}},
                                 separators=(",", ":")) + "\n"


# Holds the lock vell's writers take on a `.vell` folder, as another vell would, until killed.
_LOCK_HOLDER = """import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
fcntl.flock(fd, fcntl.LOCK_EX)
print("locked", flush=True)
time.sleep(3600)
"""


def hold_lock(folder):
    """A process that holds the lock on `folder` once this returns; however it ends (kill it),
    the lock goes with it."""
    holder = subprocess.Popen([sys.executable, "-c", _LOCK_HOLDER, str(folder)],
                              stdout=subprocess.PIPE, text=True)
    assert holder.stdout.readline() == "locked\n"
    return holder


def lock_pids(folder, waiting):
    """The pids that wait now for the lock on `folder` (or, with waiting false, hold it), as
    the kernel lists them."""
    inode = f":{os.stat(folder).st_ino}"
    pids = set()
    with open("/proc/locks", encoding="ascii") as f:
        for line in f:
            fields = line.split()
            if fields[1] == "->":
                if waiting:
                    pids.add((int(fields[5]), fields[6]))
            elif not waiting:
                pids.add((int(fields[4]), fields[5]))
    return {pid for pid, place in pids if place.endswith(inode)}


def start_vell(args, cwd, env, stdin=None):
    """The vell binary started on `args` in the background, its output captured as text."""
    return subprocess.Popen([os.environ["VELL_BIN"], *args], cwd=cwd, env=env, stdin=stdin,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            encoding="utf-8")


def finish(process, timeout=60):
    """Exit code, stdout and stderr of a started process once it ends."""
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        raise
    return process.returncode, out, err


def end_all(processes):
    """Kills what a failed test left running (waiting for a lock, say) and empties the list."""
    while processes:
        process = processes.pop()
        if process.poll() is None:
            process.kill()
            process.communicate()
