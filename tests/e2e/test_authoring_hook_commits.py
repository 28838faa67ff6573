"""The pre-commit hook in real git layouts: every case ends in a real `git commit` through the
installed hook, with the built vell on PATH, so what is checked is what git does with it."""

import datetime
import json
import os
import pathlib
import subprocess

import pytest

from support import CONFIG

GOLDEN = pathlib.Path(__file__).resolve().parent.parent / "golden" / "authoring"
BLOCK = "# BEGIN vell-managed\nvell rehash || exit $?\nvell lint || exit $?\n# END vell-managed\n"


def stale_in_commit(*paths):
    return ("this commit would record stale content hashes in " + ", ".join(paths)
            + "; run `vell rehash` and stage them")


REQUIREMENT = """id = "{id}"
title = "Boot time"
category = "SYS"
type = "Functional"
state = "Draft"
priority = "Medium"
statement = "The system shall boot within {seconds} seconds."
rationale = "Operators wait for it."
content_hash = "v1:{zeros}"

[verification]
method = "Test"
level = "System"
phase = "Development"

[[verification.activities]]
id = "VA-{suffix}-01"
name = "Cold boot timing"
"""


def requirement(number, seconds):
    rid = f"REQ-SYS-{number:04d}"
    return REQUIREMENT.format(id=rid, seconds=seconds, zeros="0" * 64, suffix=rid[4:])


@pytest.fixture
def env(tmp_path):
    """A clean git environment with the built vell first on PATH, as a hook finds it."""
    binary = os.environ["VELL_BIN"]
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "vell").symlink_to(binary)
    home = tmp_path / "home"
    home.mkdir()
    result = {k: v for k, v in os.environ.items() if not k.startswith("GIT_")}
    result.update({
        "HOME": str(home),
        "PATH": f"{bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}",
        "NO_COLOR": "1",
        "GIT_CONFIG_NOSYSTEM": "1",
        "GIT_AUTHOR_NAME": "Test",
        "GIT_AUTHOR_EMAIL": "test@example.com",
        "GIT_COMMITTER_NAME": "Test",
        "GIT_COMMITTER_EMAIL": "test@example.com",
    })
    return result


def run(args, cwd, env, **extra):
    return subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True, **extra)


def git(cwd, env, *args, check=True):
    done = run(["git", *args], cwd, env)
    if check:
        assert done.returncode == 0, done.stderr
    return done


def vell(cwd, env, *args):
    return run(["vell", *args], cwd, env)


def project(root, env, count=1):
    """A vell project at root with `count` requirements whose hashes are current."""
    for folder in ("requirements/SYS", "needs", "stakeholders"):
        (root / ".vell" / folder).mkdir(parents=True, exist_ok=True)
    (root / ".vell" / "config.toml").write_text(CONFIG)
    for n in range(1, count + 1):
        (root / ".vell" / "requirements" / "SYS" / f"REQ-SYS-{n:04d}.toml").write_text(requirement(n, 30 + n))
    stamped = vell(root, env, "rehash")
    assert stamped.returncode == 0, stamped.stderr
    return root


def repository(base, env, name="repo"):
    top = base / name
    top.mkdir()
    git(top, env, "init", "-q")
    return top


def commit(top, env, *args):
    return git(top, env, "commit", "-q", "-m", "change", *args, check=False)


def committed(top, env, path):
    return git(top, env, "show", f"HEAD:{path}").stdout


def head_count(top, env):
    return int(git(top, env, "rev-list", "--count", "HEAD").stdout)


def break_file(path):
    path.write_text("id = \"REQ-SYS-0009\"\nthis is not toml\n")


REQ1 = ".vell/requirements/SYS/REQ-SYS-0001.toml"
REQ2 = ".vell/requirements/SYS/REQ-SYS-0002.toml"


# --- A commit never records a hash the hook has just replaced ---------------------------------


@pytest.mark.parametrize("how", ["add then commit", "commit -a", "commit with paths"])
def test_stale_hash_in_the_commit_stops_it_until_staged_again(tmp_path, env, how):
    top = project(repository(tmp_path, env), env, count=2)
    assert vell(top, env, "install-hook").returncode == 0
    git(top, env, "add", "-A")
    first = commit(top, env)
    assert first.returncode == 0, first.stdout + first.stderr

    path = top / REQ1
    path.write_text(path.read_text().replace("31 seconds", "20 seconds"))
    stale = committed(top, env, REQ1)

    def commit_the_edit():
        if how == "add then commit":
            git(top, env, "add", REQ1)
            return commit(top, env)
        return commit(top, env, "-a") if how == "commit -a" else commit(top, env, "--", REQ1)

    stopped = commit_the_edit()
    assert stopped.returncode != 0
    assert stale_in_commit(REQ1) in stopped.stderr
    assert head_count(top, env) == 1
    fresh = path.read_text()
    assert fresh != stale.replace("31 seconds", "20 seconds")  # the working tree was refreshed

    second = commit_the_edit()
    assert second.returncode == 0, second.stdout + second.stderr
    assert committed(top, env, REQ1) == fresh
    assert git(top, env, "status", "--porcelain").stdout == ""

    # A stale file the commit leaves out is refreshed without stopping it, and stays out.
    before = committed(top, env, REQ2)
    other = top / REQ2
    other.write_text(other.read_text().replace("32 seconds", "12 seconds"))
    (top / "notes.txt").write_text("unrelated\n")
    git(top, env, "add", "notes.txt")
    passed = commit(top, env, "--", "notes.txt") if how == "commit with paths" else commit(top, env)
    assert passed.returncode == 0, passed.stdout + passed.stderr
    assert committed(top, env, REQ2) == before
    assert vell(top, env, "rehash", "--dry-run").stdout.strip() == "✓ All content hashes are current"


def test_stop_reports_in_json_and_only_inside_a_commit(tmp_path, env):
    top = project(repository(tmp_path, env), env)
    git(top, env, "add", "-A")
    git(top, env, "commit", "-q", "-m", "one")
    path = top / REQ1
    path.write_text(path.read_text().replace("31 seconds", "20 seconds"))
    git(top, env, "add", "-A")
    hook_env = dict(env, GIT_INDEX_FILE=".git/index")
    done = vell(top, hook_env, "--json", "rehash")
    assert done.returncode == 1
    report = json.loads(done.stdout)
    assert [entry["path"] for entry in report["updated"]] == [REQ1]
    assert json.loads(done.stderr) == {"error": {"kind": "error", "message": stale_in_commit(REQ1)}}

    # Outside a commit (no index handed over by git) staged files are only refreshed.
    path.write_text(path.read_text().replace("20 seconds", "10 seconds"))
    git(top, env, "add", "-A")
    assert vell(top, hook_env, "rehash", "--dry-run").returncode == 0
    done = vell(top, env, "rehash")
    assert done.returncode == 0, done.stderr
    assert "stale" not in done.stderr


# --- A project below the top of the work tree ---------------------------------------------------


@pytest.mark.parametrize("folder, golden", [
    ("svc", "hook_block_below_top.txt"),
    ("we i'rd $(touch pwned) `x` \"q\"", "hook_block_odd_root.txt"),
])
def test_project_below_the_top_is_named_in_the_block(tmp_path, env, folder, golden):
    top = repository(tmp_path, env)
    root = top / folder
    root.mkdir()
    init = vell(top, env, "--repo-root", folder, "init", "--hook")
    assert init.returncode == 0, init.stderr
    hook = top / ".git" / "hooks" / "pre-commit"
    assert hook.read_text() == "#!/bin/sh\n\n" + (GOLDEN / golden).read_text()
    again = vell(top, env, "--repo-root", folder, "install-hook")
    assert again.returncode == 0 and "updated" in again.stdout
    assert hook.read_text() == "#!/bin/sh\n\n" + (GOLDEN / golden).read_text()

    project(root, env)
    git(top, env, "add", "-A")
    valid = commit(top, env)
    assert valid.returncode == 0, valid.stdout + valid.stderr
    assert not (top / "pwned").exists() and not (root / "pwned").exists()

    path = root / REQ1
    path.write_text(path.read_text().replace("31 seconds", "20 seconds"))
    git(top, env, "add", "-A")
    stale = commit(top, env)
    assert stale.returncode != 0 and stale_in_commit(f"{folder}/{REQ1}") in stale.stderr
    git(top, env, "add", "-A")
    assert commit(top, env).returncode == 0
    assert committed(top, env, f"{folder}/{REQ1}") == path.read_text()

    break_file(root / ".vell" / "requirements" / "SYS" / "REQ-SYS-0009.toml")
    git(top, env, "add", "-A")
    broken = commit(top, env)
    assert broken.returncode != 0
    assert head_count(top, env) == 2


# --- Hooks that cannot take the block -------------------------------------------------------------

PYTHON_HOOK = "#!/usr/bin/env python3\nimport sys\nprint('python hook ran')\nsys.exit(0)\n"


def test_hook_of_another_interpreter_is_left_untouched_and_a_shell_one_is_not(tmp_path, env):
    top = project(repository(tmp_path, env), env)
    hook = top / ".git" / "hooks" / "pre-commit"
    hook.write_text(PYTHON_HOOK)
    hook.chmod(0o755)
    for args in (["install-hook"], ["init", "--force", "--hook"]):
        refused = vell(top, env, *args)
        assert refused.returncode == 3
        assert "`python3`" in refused.stderr
        assert "`vell rehash`" in refused.stderr and "`vell lint`" in refused.stderr
        assert hook.read_text() == PYTHON_HOOK
    as_json = vell(top, env, "--json", "install-hook")
    assert as_json.returncode == 3 and json.loads(as_json.stderr)["error"]["kind"] == "error"

    git(top, env, "add", "-A")
    done = commit(top, env)
    assert done.returncode == 0, done.stderr  # the user's hook still runs as before
    assert "python hook ran" in done.stdout + done.stderr

    # A shell started through env takes the block, which then stops a broken file.
    hook.write_text("#!/usr/bin/env bash\necho bash hook ran\n")
    installed = vell(top, env, "install-hook")
    assert installed.returncode == 0, installed.stderr
    assert hook.read_text() == "#!/usr/bin/env bash\necho bash hook ran\n\n" + BLOCK
    break_file(top / ".vell" / "requirements" / "SYS" / "REQ-SYS-0009.toml")
    git(top, env, "add", "-A")
    assert commit(top, env).returncode != 0


# --- A hook that ends before its last line -------------------------------------------------------

TEAM_HOOKS = {
    "exit 0": "#!/bin/sh\necho team hook ran\nexit 0\n",
    "exec": '#!/bin/sh\necho team hook ran\nexec team-manager run pre-commit "$@"\n',
}
# The block as earlier versions appended it, behind the line that ends the hook.
EARLIER_BLOCK = "# BEGIN vell-managed\nset -e\nvell rehash\nvell lint\n# END vell-managed\n"


@pytest.mark.parametrize("earlier", [False, True], ids=["new block", "block appended before"])
@pytest.mark.parametrize("ending", TEAM_HOOKS)
def test_the_block_runs_before_a_hook_ends(tmp_path, env, ending, earlier):
    manager = tmp_path / "bin" / "team-manager"
    manager.write_text('#!/bin/sh\necho "team manager ran: $*"\n')
    manager.chmod(0o755)
    top = project(repository(tmp_path, env), env, count=2)
    hook = top / ".git" / "hooks" / "pre-commit"
    team = TEAM_HOOKS[ending]
    hook.write_text(team + ("\n" + EARLIER_BLOCK if earlier else ""))
    hook.chmod(0o755)
    expected = "#!/bin/sh\n\n" + BLOCK + "\n" + team.split("\n", 1)[1]
    for action in ("updated" if earlier else "installed", "updated"):
        done = vell(top, env, "install-hook")
        assert done.returncode == 0, done.stderr
        assert f"Pre-commit hook region {action}" in done.stdout
        assert hook.read_text() == expected

    git(top, env, "add", "-A")
    first = commit(top, env)
    assert first.returncode == 0, first.stdout + first.stderr
    assert "team hook ran" in first.stdout + first.stderr  # the team's lines still run
    if ending == "exec":
        assert "team manager ran: run pre-commit" in first.stdout + first.stderr

    before = committed(top, env, REQ1)
    edit(top / REQ1, "31 seconds", "20 seconds")
    git(top, env, "add", REQ1)
    stopped = commit(top, env)
    assert stopped.returncode == 1
    assert stale_in_commit(REQ1) in stopped.stderr
    assert "team hook ran" not in stopped.stdout + stopped.stderr
    assert (head_count(top, env), committed(top, env, REQ1)) == (1, before)
    git(top, env, "add", REQ1)
    assert commit(top, env).returncode == 0
    assert committed(top, env, REQ1) == (top / REQ1).read_text()


# --- Hooks git does not run ---------------------------------------------------------------------


def test_configured_hooks_folder_is_warned_about(tmp_path, env):
    top = project(repository(tmp_path, env), env)
    git(top, env, "config", "core.hooksPath", ".githooks")
    hook = top / ".git" / "hooks" / "pre-commit"
    done = vell(top, env, "install-hook")
    assert done.returncode == 0
    assert hook.exists()
    warning = f"git runs hooks from .githooks (`core.hooksPath`), so it will not run the hook installed in {hook}"
    assert warning in done.stderr
    as_json = vell(top, env, "--json", "init", "--force", "--hook")
    assert as_json.returncode == 0
    assert warning in json.loads(as_json.stdout)["warnings"]

    # git runs the configured folder, so a broken file commits: what the warning is about.
    break_file(top / ".vell" / "requirements" / "SYS" / "REQ-SYS-0009.toml")
    git(top, env, "add", "-A")
    assert commit(top, env).returncode == 0

    # Configured to the folder the hook is in, by either name, git runs it: no warning.
    for value in (".git/hooks", str(top / ".git" / "hooks")):
        git(top, env, "config", "core.hooksPath", value)
        done = vell(top, env, "install-hook")
        assert done.returncode == 0 and done.stderr == ""
    (top / ".vell" / "requirements" / "SYS" / "REQ-SYS-0008.toml").write_text("broken = \n")
    git(top, env, "add", "-A")
    assert commit(top, env).returncode != 0


# --- Markers quoted in the user's own text ------------------------------------------------------


def test_markers_quoted_in_a_hook_comment_stay_the_users(tmp_path, env):
    top = project(repository(tmp_path, env), env)
    hook = top / ".git" / "hooks" / "pre-commit"
    mine = ('#!/bin/sh\n# lines from "# BEGIN vell-managed" up to "# END vell-managed" are vell\'s\n'
            "echo mine\n")
    hook.write_text(mine)
    first = vell(top, env, "install-hook")
    assert first.returncode == 0 and "installed" in first.stdout
    assert hook.read_text() == mine + "\n" + BLOCK
    second = vell(top, env, "install-hook")
    assert second.returncode == 0 and "updated" in second.stdout
    assert hook.read_text() == mine + "\n" + BLOCK

    break_file(top / ".vell" / "requirements" / "SYS" / "REQ-SYS-0009.toml")
    git(top, env, "add", "-A")
    assert commit(top, env).returncode != 0


def test_markers_quoted_in_agents_md_keep_one_block(tmp_path, env):
    agents = tmp_path / "AGENTS.md"
    mine = ("# Agents\r\n\r\nvell owns the lines from `<!-- BEGIN vell (managed by `vell skills install`) -->` "
            "to `<!-- END vell -->`.\r\nKeep <!-- END vell --> in mind.\r\n")
    agents.write_bytes(mine.encode())
    runs = [vell(tmp_path, env, "skills", "install") for _ in range(3)]
    assert all(done.returncode == 0 for done in runs), [done.stderr for done in runs]
    assert "Added vell block in AGENTS.md" in runs[0].stdout
    assert all("Unchanged vell block in AGENTS.md" in done.stdout for done in runs[1:])
    text = agents.read_bytes().decode()
    assert text.startswith(mine.rstrip("\n"))
    lines = text.split("\n")
    assert lines.count("<!-- END vell -->") == 1
    assert sum(line.startswith("<!-- BEGIN vell") for line in lines) == 1


# --- A work tree whose repository GIT_DIR and GIT_WORK_TREE name --------------------------------


def test_git_dir_and_work_tree_get_the_hook(tmp_path, env):
    outer = repository(tmp_path, env, "outer")
    work_tree = outer / "wt"
    work_tree.mkdir()
    store = tmp_path / "store.git"
    git(tmp_path, env, "init", "-q", "--bare", str(store))
    git(tmp_path, env, "--git-dir", str(store), "config", "core.bare", "false")
    project(work_tree / "svc", env)
    pointed = dict(env, GIT_DIR="store.git", GIT_WORK_TREE=str(work_tree))  # relative to cwd

    done = run(["vell", "--repo-root", str(work_tree / "svc"), "install-hook", "--json"], tmp_path, pointed)
    assert done.returncode == 0, done.stderr
    hook = store / "hooks" / "pre-commit"
    assert json.loads(done.stdout)["hook"] == str(hook)
    assert hook.read_text() == "#!/bin/sh\n\n" + (GOLDEN / "hook_block_below_top.txt").read_text()
    assert not (outer / ".git" / "hooks" / "pre-commit").exists()

    git(tmp_path, pointed, "add", "-A")
    assert git(tmp_path, pointed, "commit", "-q", "-m", "one", check=False).returncode == 0
    break_file(work_tree / "svc" / ".vell" / "requirements" / "SYS" / "REQ-SYS-0009.toml")
    git(tmp_path, pointed, "add", "-A")
    broken = git(tmp_path, pointed, "commit", "-q", "-m", "two", check=False)
    assert broken.returncode != 0


def test_git_dir_that_does_not_exist_fails_before_writing(tmp_path, env):
    outer = repository(tmp_path, env, "outer")
    project(outer, env)
    missing = dict(env, GIT_DIR="nowhere.git")
    done = run(["vell", "install-hook"], outer, missing)
    assert done.returncode == 3
    assert f"cannot open the git repository {outer / 'nowhere.git'} named by GIT_DIR: " in done.stderr
    assert not (outer / ".git" / "hooks" / "pre-commit").exists()
    assert not (outer / "nowhere.git").exists()


# --- What the commit records is what is judged --------------------------------------------------


class Place:
    """Where git is run for a project (`cwd`, with `env`), the project's root and its path from
    the top of the work tree (`prefix`), as git names the files."""

    def __init__(self, cwd, env, root, prefix=""):
        self.cwd, self.env, self.root, self.prefix = cwd, env, root, prefix

    def git(self, *args, check=True):
        return git(self.cwd, self.env, *args, check=check)

    def commit(self, *args):
        return commit(self.cwd, self.env, *args)

    def committed(self, path):
        return committed(self.cwd, self.env, self.prefix + path)

    def rehash(self):
        done = vell(self.cwd, self.env, "--repo-root", str(self.root), "rehash")
        assert done.returncode == 0, done.stderr

    def head(self):
        return self.git("rev-parse", "HEAD").stdout

    def count(self):
        return int(self.git("rev-list", "--count", "HEAD").stdout)


def at_the_top(tmp_path, env):
    top = project(repository(tmp_path, env), env, count=2)
    assert vell(top, env, "install-hook").returncode == 0
    git(top, env, "add", "-A")
    assert commit(top, env).returncode == 0
    return Place(top, env, top)


def below_the_top(tmp_path, env):
    top = repository(tmp_path, env)
    project(top / "svc", env, count=2)
    assert vell(top, env, "--repo-root", "svc", "install-hook").returncode == 0
    git(top, env, "add", "-A")
    assert commit(top, env).returncode == 0
    return top


def in_a_linked_worktree_below_the_top(tmp_path, env):
    """git hands the hook GIT_DIR, the linked work tree's own git folder, and no work tree."""
    linked = tmp_path / "linked"
    git(below_the_top(tmp_path, env), env, "worktree", "add", "-q", str(linked))
    return Place(linked, env, linked / "svc", "svc/")


def with_git_dir_alone(tmp_path, env):
    top = below_the_top(tmp_path, env)
    return Place(top, dict(env, GIT_DIR=".git"), top / "svc", "svc/")


def edit(path, old, new):
    text = path.read_text()
    assert old in text
    path.write_text(text.replace(old, new))


@pytest.mark.parametrize("layout", [at_the_top, in_a_linked_worktree_below_the_top, with_git_dir_alone])
def test_the_hook_judges_the_versions_the_commit_records(tmp_path, env, layout):
    place = layout(tmp_path, env)
    first, second = place.root / REQ1, place.root / REQ2
    before = place.committed(REQ1)

    # Edited, staged, then rehashed: the work tree is fresh, the staged version is not.
    edit(first, "31 seconds", "20 seconds")
    place.git("add", place.prefix + REQ1)
    place.rehash()
    head = place.head()
    stopped = place.commit()
    assert stopped.returncode == 1
    assert stale_in_commit(place.prefix + REQ1) in stopped.stderr
    assert (place.head(), place.committed(REQ1)) == (head, before)
    place.git("add", place.prefix + REQ1)
    assert place.commit().returncode == 0
    assert place.committed(REQ1) == first.read_text()

    # A fresh version staged, an unfinished edit of it left unstaged: the commit is clean and
    # records what was staged.
    edit(second, "32 seconds", "12 seconds")
    place.rehash()
    place.git("add", place.prefix + REQ2)
    staged = second.read_text()
    edit(second, "12 seconds", "15 seconds")
    clean = place.commit()
    assert clean.returncode == 0, clean.stderr
    assert place.committed(REQ2) == staged
    assert "15 seconds" in second.read_text()

    # An amend records the index too: a stale hash committed past the hook stays stale in it
    # until the fresh file is staged.
    edit(first, "20 seconds", "10 seconds")
    place.git("add", place.prefix + REQ1)
    assert place.commit("--no-verify").returncode == 0
    place.rehash()
    head, count = place.head(), place.count()
    stale = place.committed(REQ1)
    amend = place.git("commit", "-q", "--amend", "--no-edit", check=False)
    assert amend.returncode == 1
    assert stale_in_commit(place.prefix + REQ1) in amend.stderr
    assert (place.head(), place.committed(REQ1)) == (head, stale)
    place.git("add", place.prefix + REQ1)
    assert place.git("commit", "-q", "--amend", "--no-edit", check=False).returncode == 0
    assert (place.count(), place.committed(REQ1)) == (count, first.read_text())


# --- Hooks land where git runs them ------------------------------------------------------------


class HookSite:
    """How vell is asked to install the hook (`args` run in `cwd` with `env`), the hook file git
    runs, the block it should hold, and where git commits the project at `root`."""

    def __init__(self, args, cwd, env, hook, block, root, commit_cwd=None, commit_env=None):
        self.args, self.cwd, self.env, self.hook, self.block, self.root = args, cwd, env, hook, block, root
        self.commit_cwd = commit_cwd or cwd
        self.commit_env = commit_env or env


def committed_repository(tmp_path, env, name):
    top = repository(tmp_path, env, name)
    (top / "README").write_text("readme\n")
    git(top, env, "add", "-A")
    git(top, env, "commit", "-q", "-m", "readme")
    return top


def linked_worktree(tmp_path, env):
    main = committed_repository(tmp_path, env, "main")
    linked = tmp_path / "linked"
    git(main, env, "worktree", "add", "-q", str(linked))
    return main, linked


def from_a_linked_worktree(tmp_path, env):
    main, linked = linked_worktree(tmp_path, env)
    project(linked, env)
    return HookSite(["install-hook"], linked, env, main / ".git" / "hooks" / "pre-commit", BLOCK, linked)


def init_in_a_linked_worktree_below_the_top(tmp_path, env):
    main, linked = linked_worktree(tmp_path, env)
    return HookSite(["--repo-root", "svc", "init", "--hook"], linked, env,
                    main / ".git" / "hooks" / "pre-commit",
                    (GOLDEN / "hook_block_below_top.txt").read_text(), linked / "svc")


def from_a_linked_worktree_by_its_git_dir(tmp_path, env):
    main, linked = linked_worktree(tmp_path, env)
    project(linked, env)
    named = dict(env, GIT_DIR=str(main / ".git" / "worktrees" / "linked"))
    return HookSite(["install-hook"], linked, named, main / ".git" / "hooks" / "pre-commit", BLOCK,
                    linked, commit_env=env)


def from_a_submodule(tmp_path, env):
    library = committed_repository(tmp_path, env, "library")
    outer = committed_repository(tmp_path, env, "outer")
    git(outer, env, "-c", "protocol.file.allow=always", "submodule", "add", "-q", str(library), "mod")
    module = outer / "mod"
    project(module, env)
    return HookSite(["install-hook"], module, env,
                    outer / ".git" / "modules" / "mod" / "hooks" / "pre-commit", BLOCK, module)


def below_an_empty_git_folder(tmp_path, env):
    """An empty `.git` folder in the project is no repository to git, which uses the one
    above it."""
    top = committed_repository(tmp_path, env, "top")
    (top / "svc" / ".git").mkdir(parents=True)
    return HookSite(["init", "--hook"], top / "svc", env, top / ".git" / "hooks" / "pre-commit",
                    (GOLDEN / "hook_block_below_top.txt").read_text(), top / "svc", commit_cwd=top)


def by_git_dir_with_a_configured_work_tree(tmp_path, env):
    """GIT_DIR names the repository, whose `core.worktree` names the work tree; vell and git
    are run from a folder outside both."""
    store = tmp_path / "store.git"
    git(tmp_path, env, "init", "-q", "--bare", str(store))
    work_tree = tmp_path / "wt"
    (work_tree / "svc").mkdir(parents=True)
    git(tmp_path, env, "--git-dir", str(store), "config", "core.bare", "false")
    git(tmp_path, env, "--git-dir", str(store), "config", "core.worktree", str(work_tree))
    project(work_tree / "svc", env)
    named = dict(env, GIT_DIR="store.git")
    return HookSite(["--repo-root", "wt/svc", "install-hook"], tmp_path, named,
                    store / "hooks" / "pre-commit", (GOLDEN / "hook_block_below_top.txt").read_text(),
                    work_tree / "svc")


@pytest.mark.parametrize("layout", [
    from_a_linked_worktree, init_in_a_linked_worktree_below_the_top,
    from_a_linked_worktree_by_its_git_dir, from_a_submodule, below_an_empty_git_folder,
    by_git_dir_with_a_configured_work_tree,
])
def test_the_hook_lands_where_git_runs_it(tmp_path, env, layout):
    site = layout(tmp_path, env)
    done = vell(site.cwd, site.env, "--json", *site.args)
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout)["hook"] == str(site.hook)
    assert site.hook.read_text() == "#!/bin/sh\n\n" + site.block
    if not (site.root / ".vell" / "requirements" / "SYS" / "REQ-SYS-0001.toml").exists():
        project(site.root, env)

    # git runs it: a valid project commits, a broken file is refused.
    git(site.commit_cwd, site.commit_env, "add", "-A")
    valid = commit(site.commit_cwd, site.commit_env)
    assert valid.returncode == 0, valid.stdout + valid.stderr
    head = git(site.commit_cwd, site.commit_env, "rev-parse", "HEAD").stdout
    break_file(site.root / ".vell" / "requirements" / "SYS" / "REQ-SYS-0009.toml")
    git(site.commit_cwd, site.commit_env, "add", "-A")
    broken = commit(site.commit_cwd, site.commit_env)
    assert broken.returncode == 1
    assert "REQ-SYS-0009" in broken.stderr
    assert git(site.commit_cwd, site.commit_env, "rev-parse", "HEAD").stdout == head


# --- Baselines tag what their commit records ----------------------------------------------------

REQ3 = ".vell/requirements/SYS/REQ-SYS-0003.toml"


def utc_today():
    return datetime.datetime.now(datetime.timezone.utc).date().isoformat()


def hooked_project(tmp_path, env, count):
    top = project(repository(tmp_path, env), env, count=count)
    assert vell(top, env, "install-hook").returncode == 0
    git(top, env, "add", "-A")
    assert commit(top, env).returncode == 0
    return top


def tags(top, env):
    return git(top, env, "tag", "-l").stdout


def test_a_baseline_rerun_after_a_refused_commit_names_only_stamps_the_tag_lacks(tmp_path, env):
    """The hook refuses the first stamp commit (a broken file staged) once the stamps are staged. Then
    REQ1 is edited and left unstaged, REQ3 unstaged and edited: the commit records the index,
    so the tag holds REQ1 stamped (without the edit) and only REQ3 lacks its stamp."""
    day = utc_today()
    top = hooked_project(tmp_path, env, count=3)
    broken = top / ".vell" / "requirements" / "SYS" / "REQ-SYS-0009.toml"
    break_file(broken)
    git(top, env, "add", broken.relative_to(top).as_posix())
    first = vell(top, env, "baseline", "1.0.0")
    assert first.returncode == 3 and "git failed: " in first.stderr
    assert (head_count(top, env), tags(top, env)) == (1, "")

    broken.unlink()
    git(top, env, "reset", "-q", "--", broken.relative_to(top).as_posix())
    edit(top / REQ1, 'title = "Boot time"', 'title = "Cold boot time"')
    git(top, env, "reset", "-q", "--", REQ3)
    edit(top / REQ3, 'title = "Boot time"', 'title = "Warm boot time"')
    again = vell(top, env, "--json", "baseline", "1.0.0")
    if utc_today() != day:
        pytest.skip("the UTC date changed during the test, so every file was stamped again")
    assert again.returncode == 0, again.stderr
    # REQ1's stamp is in the commit all the same: the index holds it.
    assert json.loads(again.stdout)["stamped"] == [REQ1, REQ2]
    assert [json.loads(line)["warning"]["message"] for line in again.stderr.splitlines()] == [
        f"left {REQ3} out of the stamp commit: it holds other uncommitted changes, so `vell/1.0.0` "
        "lacks its stamp"]

    def tagged(path):
        return git(top, env, "show", f"vell/1.0.0:{path}").stdout

    assert "baselined_at" in tagged(REQ1) and 'title = "Boot time"' in tagged(REQ1)
    assert "baselined_at" in tagged(REQ2)
    assert "baselined_at" not in tagged(REQ3)
    assert git(top, env, "status", "--porcelain").stdout == f" M {REQ1}\n M {REQ3}\n"


STAMP_COMMIT_STALE = ("the stamp commit of `vell/1.0.0` would record stale content hashes in {}; "
                      "run `vell rehash`, commit them and run the baseline again")
HEAD_STALE = ("`vell/1.0.0` would tag HEAD, which records stale content hashes in {}; run "
              "`vell rehash`, commit them and run the baseline again")


@pytest.mark.parametrize("earlier_baseline", [False, True],
                         ids=["stamps to commit", "nothing else to commit"])
def test_a_baseline_never_tags_a_tree_the_hook_would_refuse(tmp_path, env, earlier_baseline):
    """A stale hash committed past the hook, and no refused run writes a file. With REQ1 to
    stamp, the stamp commit would record it; once rehashed, REQ1 is stamped and committed
    fresh. When an earlier baseline of the day stamped it already, the tag would go on HEAD;
    rehashed, REQ1 is no longer HEAD's text with the stamp alone, so it stays out of a stamp
    commit, and only committing it lets the baseline through."""
    day = utc_today()
    top = hooked_project(tmp_path, env, 1)
    if earlier_baseline:
        assert vell(top, env, "baseline", "0.9.0").returncode == 0
    edit(top / REQ1, "31 seconds", "21 seconds")
    git(top, env, "add", REQ1)
    assert commit(top, env, "--no-verify").returncode == 0
    head = git(top, env, "rev-parse", "HEAD").stdout
    earlier_tags = tags(top, env)

    for refusal in [HEAD_STALE] * 2 if earlier_baseline else [STAMP_COMMIT_STALE]:
        text = (top / REQ1).read_bytes()
        refused = vell(top, env, "baseline", "1.0.0")
        if utc_today() != day:
            pytest.skip("the UTC date changed during the test, so every file was stamped again")
        assert (refused.returncode, refused.stdout) == (3, "")
        assert refused.stderr == f"  ✗ {refusal.format(REQ1)}\n"
        assert (top / REQ1).read_bytes() == text
        assert (git(top, env, "rev-parse", "HEAD").stdout, tags(top, env)) == (head, earlier_tags)
        assert vell(top, env, "rehash").returncode == 0

    if earlier_baseline:
        git(top, env, "add", REQ1)
        assert commit(top, env).returncode == 0
    done = vell(top, env, "baseline", "1.0.0")
    if utc_today() != day:
        pytest.skip("the UTC date changed during the test, so every file was stamped again")
    assert done.returncode == 0, done.stderr
    tagged = git(top, env, "show", f"vell/1.0.0:{REQ1}").stdout
    assert tagged == (top / REQ1).read_text() and "baselined_at" in tagged
