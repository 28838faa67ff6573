"""Helpers the end-to-end suites share: environments, git work trees and authoring repositories."""

import os
import subprocess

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


def git_init(path, home):
    env = {
        "HOME": str(home),
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "GIT_CONFIG_NOSYSTEM": "1",
        "GIT_AUTHOR_NAME": "Test",
        "GIT_AUTHOR_EMAIL": "test@example.com",
        "GIT_COMMITTER_NAME": "Test",
        "GIT_COMMITTER_EMAIL": "test@example.com",
    }
    subprocess.run(["git", "init", "-q", str(path)], env=env, check=True)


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
