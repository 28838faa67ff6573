"""git's own folder lies in the work tree but is no part of the repository: a committed link
into it (the `.git` folder, where a `.git` file or GIT_DIR leads, a linked work tree's common
folder) is refused like a link out, by every command that would read or write through it and by
the decorator, and git's hooks and configuration stay byte for byte. A refusal shows the names
it quotes with their control characters written out, and says what to do where a user meets it
for a layout of their own. install-hook says so when it cannot ask git where hooks run."""

import json
import os
import shutil
import subprocess

import pytest

from support import (authoring_repo, commit_all, git_env, git_work_tree, plain_env,
                     verified_project, verified_requirement, verifies_tests)

REQUIREMENT = verified_requirement([("VA-SYS-0001-01", "Python addition")])
RESULTS = """<?xml version="1.0" encoding="utf-8"?>
<testsuites><testsuite name="pytest">
<testcase classname="tests.test_calc" name="test_adds"/>
</testsuite></testsuites>
"""
SOURCES = {
    "tests/test_calc.py": verifies_tests(("VA-SYS-0001-01", "test_adds", "assert 1 + 1 == 2")),
    "results.xml": RESULTS,
}
HOOK = "#!/bin/sh\necho the user's own hook\n"


def git(cwd, home, *args, env=None):
    subprocess.run(["git", *args], cwd=cwd, env=dict(git_env(home), **(env or {})), check=True,
                   capture_output=True)


def refusal(link, target):
    return f"refusing to follow `{link}`: the symbolic link leads out of the repository, to `{target}`"


# --- Layouts: where git keeps the repository's own folder ---------------------------------------
# Each returns the project root, the folder that holds the hooks and the configuration, and the
# variables a run needs.


def dot_git_folder(tmp_path):
    root = verified_project(git_work_tree(tmp_path, "repo"), REQUIREMENT, SOURCES)
    return root, root / ".git", {}


def git_file_to_a_folder_inside(tmp_path):
    """`git init --separate-git-dir` into the work tree: `.git` is a file naming `.store`."""
    root = tmp_path / "repo"
    (tmp_path / "home").mkdir()
    git(tmp_path, tmp_path / "home", "init", "-q", "--separate-git-dir", str(root / ".store"),
        str(root))
    verified_project(root, REQUIREMENT, SOURCES)
    return root, root / ".store", {}


def git_dir_variable(tmp_path):
    """The dotfiles layout: GIT_DIR names a folder of the work tree by another name."""
    root = verified_project(git_work_tree(tmp_path, "repo"), REQUIREMENT, SOURCES)
    os.rename(root / ".git", root / ".cfg")
    return root, root / ".cfg", {"GIT_DIR": str(root / ".cfg"), "GIT_WORK_TREE": str(root)}


def linked_work_tree(tmp_path):
    """A linked work tree kept inside the main one, as many keep them: its hooks and
    configuration are the main one's common folder."""
    main = verified_project(git_work_tree(tmp_path, "repo"), REQUIREMENT, SOURCES)
    (main / ".gitignore").write_text("/trees/\n")
    commit_all(main)
    git(main, tmp_path / "home", "worktree", "add", "-q", "trees/feature")
    return main / "trees/feature", main / ".git", {}


LAYOUTS = [dot_git_folder, git_file_to_a_folder_inside, git_dir_variable, linked_work_tree]


@pytest.fixture(params=LAYOUTS, ids=[layout.__name__ for layout in LAYOUTS])
def layout(request, tmp_path):
    root, git_folder, variables = request.param(tmp_path)
    hooks = git_folder / "hooks"
    hooks.mkdir(exist_ok=True)
    (hooks / "pre-commit").write_text(HOOK)
    (hooks / "pre-commit").chmod(0o755)
    env = dict(plain_env(), **git_env(tmp_path / "home"), **variables)
    return root, git_folder, env


def git_files(git_folder):
    """The hooks folder and the configuration, byte for byte."""
    hooks = git_folder / "hooks"
    return ({name: (hooks / name).read_bytes() for name in sorted(os.listdir(hooks))},
            (git_folder / "config").read_bytes())


def link_into(root, at, target):
    """A link at `at` in the project to `target`, written relative as an author would commit
    it; where it leads, as vell names it."""
    path = root / at
    path.parent.mkdir(parents=True, exist_ok=True)
    if path.is_dir() and not path.is_symlink():
        shutil.rmtree(path)
    path.unlink(missing_ok=True)
    os.symlink(os.path.relpath(target, path.parent), path)
    return os.path.realpath(target.parent) + "/" + target.name


ADD = ["add", "--category", "SW", "--type", "Functional", "--title", "Sub",
       "--statement", "The part shall work.", "--parent", "REQ-SYS-0001"]

# Each command through a link into git's folder: (name, command, link, target in git's folder).
# The post-checkout hook does not exist: verify would create it.
THROUGH_GIT = [
    ("export into the pre-commit hook", ["export", "--format", "markdown"],
     ".vell/requirements/requirements-export.md", "hooks/pre-commit"),
    ("export into git's configuration", ["export", "--format", "json"],
     ".vell/requirements/requirements-export.json", "config"),
    ("verify creating a hook", ["verify", "--results", "results.xml"], ".vell/evidence.toml",
     "hooks/post-checkout"),
    ("review into the pre-commit hook", ["review", "REQ-SYS-0001", "--note", "ok"],
     ".vell/evidence.toml", "hooks/pre-commit"),
    ("skills into the pre-commit hook", ["skills", "install"], "AGENTS.md", "hooks/pre-commit"),
    ("skills into git's configuration", ["skills", "install"], "CLAUDE.md", "config"),
    ("init over git's configuration", ["init", "--force"], ".vell/config.toml", "config"),
    ("init with the project's name from git's configuration", ["init", "--force"],
     "pyproject.toml", "config"),
    ("add into the hooks folder", ADD, ".vell/requirements/SW", "hooks"),
    ("lint with the requirements folder in the hooks folder", ["lint"], ".vell/requirements",
     "hooks"),
    ("lint reading git's configuration", ["lint"], ".vell/config.toml", "config"),
]


@pytest.mark.parametrize("command,at,target", [t[1:] for t in THROUGH_GIT],
                         ids=[t[0] for t in THROUGH_GIT])
def test_a_link_into_gits_folder_is_refused_and_git_keeps_its_files(vell, layout, command, at,
                                                                     target):
    root, git_folder, env = layout
    shown = link_into(root, at, git_folder / target)
    before = git_files(git_folder)
    for mode in ([], ["--json"]):
        done = vell("--repo-root", str(root), *mode, *command, cwd=root, env=env)
        assert done.returncode == 3, done.stdout + done.stderr
        assert done.stdout == ""
        if mode:
            assert json.loads(done.stderr) == {"error": {"kind": "error",
                                                         "message": refusal(at, shown)}}
        else:
            assert done.stderr == f"  \u2717 {refusal(at, shown)}\n"
        assert git_files(git_folder) == before


def collect_decorated_tests(root, env):
    """A real pytest run of the project's decorated tests."""
    env = dict(env, PYTHONPATH=os.environ["VELL_PYTHONPATH"], PYTHONDONTWRITEBYTECODE="1")
    return subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                           "tests"], cwd=root, env=env, capture_output=True, text=True)


@pytest.mark.parametrize("at,target", [(".vell/config.toml", "config"),
                                       (".vell/requirements/SYS", "hooks")])
def test_the_decorator_refuses_a_link_into_gits_folder(layout, at, target):
    root, git_folder, env = layout
    shown = link_into(root, at, git_folder / target)
    before = git_files(git_folder)
    done = collect_decorated_tests(root, env)
    assert done.returncode == 2, done.stdout + done.stderr
    assert ("E   RuntimeError: vell-py: could not search requirements for `VA-SYS-0001-01`: "
            + refusal(at, shown)) in done.stdout.splitlines()
    assert git_files(git_folder) == before


def test_vells_own_places_in_gits_folder_stay_as_they_were(vell, tmp_path):
    # A folder the configuration names in git's folder is reached through no link, as one
    # configured outside is: the user's choice. install-hook still writes the hook there; links
    # that stay in the work tree keep working.
    root, git_folder, env = dot_git_folder(tmp_path)
    (git_folder / "vell").mkdir()
    os.rename(root / ".vell/requirements", git_folder / "vell/requirements")
    config = (root / ".vell/config.toml").read_text()
    (root / ".vell/config.toml").write_text(config.replace(
        'requirements_dir = ".vell/requirements"', 'requirements_dir = ".git/vell/requirements"'))
    (root / "docs").mkdir()
    os.symlink("../docs/evidence.toml", root / ".vell/evidence.toml")
    env = dict(plain_env(), **git_env(tmp_path / "home"))
    lint = vell("--repo-root", str(root), "lint", env=env)
    assert lint.returncode == 0, lint.stdout + lint.stderr
    verify = vell("--repo-root", str(root), "verify", "--results", str(root / "results.xml"), env=env)
    assert verify.returncode == 0, verify.stdout + verify.stderr
    assert "VA-SYS-0001-01" in (root / "docs/evidence.toml").read_text()
    hook = vell("--repo-root", str(root), "install-hook", env=env)
    assert hook.returncode == 0, hook.stderr
    assert "vell lint" in (git_folder / "hooks/pre-commit").read_text()


def test_a_link_into_a_nested_repositorys_git_folder_is_refused(vell, tmp_path):
    """A repository cloned inside the work tree keeps a `.git` folder of its own there."""
    root, git_folder, env = dot_git_folder(tmp_path)
    nested = root / "vendor/lib"
    nested.mkdir(parents=True)
    git(nested, tmp_path / "home", "init", "-q")
    (nested / ".git/hooks/pre-commit").write_text(HOOK)
    shown = link_into(root, "AGENTS.md", nested / ".git/hooks/pre-commit")
    env = dict(plain_env(), **git_env(tmp_path / "home"))
    done = vell("--repo-root", str(root), "skills", "install", env=env)
    assert (done.returncode, done.stderr) == (3, f"  \u2717 {refusal('AGENTS.md', shown)}\n")
    assert (nested / ".git/hooks/pre-commit").read_text() == HOOK


# --- A refusal shows what it names safely -------------------------------------------------------

# A target that, printed raw, would end the error's line and show a forged green success line.
FORGED = "x\n\x1b[32m\u2713 Evidence is up to date\x1b[0m"
SHOWN_FORGED = "x\\u{a}\\u{1b}[32m\u2713 Evidence is up to date\\u{1b}[0m"


@pytest.mark.parametrize("command,at,target,shown_at,shown_target", [
    (["verify", "--results", "results.xml"], ".vell/evidence.toml", FORGED,
     ".vell/evidence.toml", SHOWN_FORGED),
    (["lint"], ".vell/requirements/S\tY\x1b[2JS", "folder\r\x07",
     ".vell/requirements/S\\u{9}Y\\u{1b}[2JS", "folder\\u{d}\\u{7}"),
], ids=["target", "link and target"])
def test_a_refusal_shows_control_characters_as_text(vell, tmp_path, command, at, target,
                                                    shown_at, shown_target):
    root = verified_project(git_work_tree(tmp_path, "repo"), REQUIREMENT, SOURCES)
    (tmp_path / "outside").mkdir()
    link_into(root, at, tmp_path / "outside" / target)
    expected = refusal(shown_at, os.path.realpath(tmp_path / "outside") + "/" + shown_target)
    text = vell("--repo-root", str(root), *command, cwd=root, env=plain_env())
    assert (text.returncode, text.stdout, text.stderr) == (3, "", f"  \u2717 {expected}\n")
    as_json = vell("--repo-root", str(root), "--json", *command, cwd=root, env=plain_env())
    assert json.loads(as_json.stderr)["error"]["message"] == expected
    assert not (tmp_path / "outside" / target).exists()


def test_the_decorators_refusal_shows_control_characters_as_text(tmp_path):
    root = verified_project(git_work_tree(tmp_path, "repo"), REQUIREMENT, SOURCES)
    (tmp_path / "outside" / FORGED).mkdir(parents=True)
    link_into(root, ".vell/requirements/SYS", tmp_path / "outside" / FORGED)
    done = collect_decorated_tests(root, plain_env())
    assert done.returncode == 2
    assert "\x1b" not in done.stdout + done.stderr
    shown = os.path.realpath(tmp_path / "outside") + "/" + SHOWN_FORGED
    assert ("E   RuntimeError: vell-py: could not search requirements for `VA-SYS-0001-01`: "
            + refusal(".vell/requirements/SYS", shown)) in done.stdout.splitlines()


# --- Refusals a user meets say what to do -------------------------------------------------------


def test_a_requirements_folder_linked_out_of_a_project_without_git_says_to_configure_it(
        vell, tmp_path):
    root = tmp_path / "project"
    authoring_repo(root, "needs", "stakeholders")
    (tmp_path / "shared/SYS").mkdir(parents=True)
    (tmp_path / "shared/SYS/REQ-SYS-0001.toml").write_text(REQUIREMENT)
    os.symlink("../../shared", root / ".vell/requirements")
    shared = os.path.realpath(tmp_path / "shared")
    env = dict(plain_env(), GIT_CEILING_DIRECTORIES=str(tmp_path))
    expected = (refusal(".vell/requirements", shared) + "; to read the folder there, name it in "
                f'.vell/config.toml instead, under [repository]: requirements_dir = "{shared}"')
    done = vell("--repo-root", str(root), "lint", env=env)
    assert (done.returncode, done.stderr) == (3, f"  \u2717 {expected}\n")

    (root / "tests").mkdir()
    (root / "tests/test_calc.py").write_text(SOURCES["tests/test_calc.py"])
    decorated = collect_decorated_tests(root, env)
    assert ("E   RuntimeError: vell-py: could not search requirements for `VA-SYS-0001-01`: "
            + expected) in decorated.stdout.splitlines()

    # Doing what it says works.
    os.unlink(root / ".vell/requirements")
    config = (root / ".vell/config.toml").read_text()
    (root / ".vell/config.toml").write_text(config.replace(
        'requirements_dir = ".vell/requirements"', f'requirements_dir = "{shared}"'))
    done = vell("--repo-root", str(root), "lint", env=env)
    assert done.returncode == 0, done.stdout + done.stderr
    assert collect_decorated_tests(root, env).returncode == 0


def test_a_submodules_category_folder_linked_into_its_superproject_says_what_to_do(vell, tmp_path):
    home = tmp_path / "home"
    source = verified_project(git_work_tree(tmp_path, "calc"), REQUIREMENT, SOURCES)
    commit_all(source)
    super_ = tmp_path / "super"
    super_.mkdir()
    git(super_, home, "init", "-q")
    git(super_, home, "-c", "protocol.file.allow=always", "submodule", "add", "-q",
        str(source), "calc")
    (super_ / "docs/SYS").mkdir(parents=True)
    sub = super_ / "calc"
    os.rename(sub / ".vell/requirements/SYS/REQ-SYS-0001.toml", super_ / "docs/SYS/REQ-SYS-0001.toml")
    shown = link_into(sub, ".vell/requirements/SYS", super_ / "docs/SYS")
    top, holder = os.path.realpath(sub), os.path.realpath(super_)
    move = f"; `{top}` is a submodule of `{holder}`, and vell keeps to its own files: move what the link leads to into it"
    expected = (refusal(".vell/requirements/SYS", shown) + move +
                ", or name a folder outside it in .vell/config.toml instead (`requirements_dir`, say)")
    env = dict(plain_env(), **git_env(home))
    done = vell("--repo-root", str(sub), "lint", env=env)
    assert (done.returncode, done.stderr) == (3, f"  \u2717 {expected}\n")
    decorated = collect_decorated_tests(sub, env)
    assert ("E   RuntimeError: vell-py: could not search requirements for `VA-SYS-0001-01`: "
            + expected) in decorated.stdout.splitlines()

    # A file the configuration cannot name elsewhere can only be moved.
    (super_ / "AGENTS.md").write_text("# Agents\n")
    shown = link_into(sub, "AGENTS.md", super_ / "AGENTS.md")
    done = vell("--repo-root", str(sub), "skills", "install", env=env)
    assert (done.returncode, done.stderr) == (3, f"  \u2717 {refusal('AGENTS.md', shown)}{move}\n")
    assert (super_ / "AGENTS.md").read_text() == "# Agents\n"


# --- install-hook without git -------------------------------------------------------------------


def test_install_hook_says_when_it_cannot_ask_git_where_hooks_run(vell, tmp_path):
    root, git_folder, _ = dot_git_folder(tmp_path)
    hook = git_folder / "hooks/pre-commit"
    no_git = tmp_path / "bin"
    no_git.mkdir()
    env = dict(plain_env(), **git_env(tmp_path / "home"))
    env["PATH"] = str(no_git)
    warning = ("could not ask git whether `core.hooksPath` has it run hooks from another folder "
               "(cannot run git: No such file or directory (os error 2)); if it does, git will "
               f"not run the hook installed in {os.path.realpath(hook)}")
    done = vell("--repo-root", str(root), "install-hook", env=env)
    assert done.returncode == 0, done.stderr
    assert "Pre-commit hook region installed" in done.stdout
    assert done.stderr == f"  ! {warning}\n"
    assert "vell lint" in hook.read_text()
    as_json = vell("--repo-root", str(root), "--json", "init", "--force", "--hook", env=env)
    assert as_json.returncode == 0, as_json.stderr
    assert json.loads(as_json.stdout)["warnings"] == [warning]
