"""The scan reads the files git sees: in every case the files `vell scan` finds links in are
the untracked files `git ls-files -o --exclude-standard` lists in the same repository, under
the same environment, git's configuration given through files or the environment, its
`core.ignorecase` and `core.excludesFile`, ignore files that are links, folders that only look
like repositories, and the bytes git reads specially in ignore files."""

import json
import os
import subprocess

import pytest

from support import git_env, git_work_tree, verified_project, verified_requirement

REQUIREMENT = verified_requirement([("VA-1", "Found")])
TEST_FILE = "# vell: verifies VA-1\ndef test_found():\n    pass\n"


def project(tmp_path, files):
    """A git work tree tmp_path/repo (HOME tmp_path/home) whose project's one activity is
    claimed by a test in each of `files`."""
    root = git_work_tree(tmp_path, "repo")
    return verified_project(root, REQUIREMENT, {path: TEST_FILE for path in files})


def environment(tmp_path, **changes):
    """git's test environment with `changes`; a change to None removes the variable."""
    env = git_env(tmp_path / "home")
    env["NO_COLOR"] = "1"
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = str(value)
    return env


def vell_scans(vell, root, env):
    result = vell("--json", "scan", cwd=root, env=env)
    assert result.returncode in (0, 1), result.stderr
    return {link["path"] for link in json.loads(result.stdout)["links"]}


def git_sees(root, env):
    """The test files git lists as untracked and not ignored; hidden ones are the scan's to
    skip whatever git says."""
    listed = subprocess.run(["git", "ls-files", "-z", "-o", "--exclude-standard"], cwd=root,
                            env=env, capture_output=True, check=True).stdout.decode()
    return {path for path in listed.split("\0")
            if path.endswith(".py") and not any(part.startswith(".") for part in path.split("/"))}


def assert_scans_what_git_sees(vell, root, env, expected):
    """vell and git agree, and on `expected`, so that each case shows the rule it is about."""
    seen = git_sees(root, env)
    assert seen == expected, "the case does not show what it is about"
    assert vell_scans(vell, root, env) == seen


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data if isinstance(data, bytes) else data.encode())
    return path


# core.ignorecase: patterns, negations and folders match whatever the case, and git's own
# quirks hold too: an upper-case letter in a bracket class or after a backslash then matches
# nothing at all.
CASE_RULES = "build/\nout.py\n*_gen.py\n!KEEP_gen.py\n[U]pper.py\n\\Lower.py\n"
CASE_FILES = ["Build/b.py", "OUT.py", "keep_gen.py", "other_gen.py", "Upper.py", "Lower.py",
              "plain.py"]
CASE_KEPT = {"keep_gen.py", "Upper.py", "Lower.py", "plain.py"}


@pytest.mark.parametrize("source", ["repository", "global file", "git -c", "old git -c",
                                    "GIT_CONFIG_COUNT"])
def test_ignore_case_as_git_is_configured(vell, tmp_path, source):
    root = project(tmp_path, CASE_FILES)
    write(root / ".gitignore", CASE_RULES)
    env = environment(tmp_path)
    if source == "repository":
        subprocess.run(["git", "config", "core.ignorecase", "true"], cwd=root, env=env, check=True)
    elif source == "global file":
        env["GIT_CONFIG_GLOBAL"] = str(write(tmp_path / "global.cfg", "[core]\n\tignoreCase\n"))
    elif source == "git -c":
        env["GIT_CONFIG_PARAMETERS"] = "'core.ignorecase'='yes'"
    elif source == "old git -c":
        env["GIT_CONFIG_PARAMETERS"] = "'core.IgnoreCase=1'"
    else:
        env.update(GIT_CONFIG_COUNT="1", GIT_CONFIG_KEY_0="core.ignoreCase",
                   GIT_CONFIG_VALUE_0="on")
    assert_scans_what_git_sees(vell, root, env, CASE_KEPT)


def test_ignore_case_applies_to_every_ignore_file_of_git(vell, tmp_path):
    root = project(tmp_path, ["sub/A.py", "sub/b.py", "C.py", "D.py", "e.py"])
    write(root / "sub" / ".gitignore", "a.py\n")
    write(root / ".git" / "info" / "exclude", "c.py\n")
    write(tmp_path / "home" / ".config" / "git" / "ignore", "d.PY\n")
    env = environment(tmp_path, GIT_CONFIG_PARAMETERS="'core.ignorecase'='true'")
    assert_scans_what_git_sees(vell, root, env, {"sub/b.py", "e.py"})


# core.excludesFile, wherever it is set: the files below each hold "[core]" and a line each.
EXCLUDES_FILES = ["a_gen.py", "b.py", "c.py"]


@pytest.fixture
def excludes(tmp_path):
    """A project beside three rule files: rules-a (in tmp_path) ignores a_gen.py, ~/rules-b
    (named by ~/.gitconfig) b.py and the default global file (~/.config/git/ignore) c.py."""
    root = project(tmp_path, EXCLUDES_FILES)
    home = tmp_path / "home"
    write(tmp_path / "rules-a", "*_gen.py\n")
    write(home / "rules-b", "b.py\n")
    write(home / ".config" / "git" / "ignore", "c.py\n")
    write(home / ".gitconfig", "[core]\n\texcludesFile = ~/rules-b\n")
    write(tmp_path / "a.cfg", f"[core]\n\texcludesFile = {tmp_path / 'rules-a'}\n")
    write(tmp_path / "include.cfg", f"[include]\n\tpath = {tmp_path / 'a.cfg'}\n")
    write(tmp_path / "include-if.cfg",
          f'[includeIf "gitdir:{root}/"]\n\tpath = {tmp_path / "a.cfg"}\n'
          f'[includeIf "gitdir:{tmp_path}/elsewhere/"]\n\tpath = {home / ".gitconfig"}\n')
    write(tmp_path / "empty.cfg", "[core]\n\texcludesFile =\n")
    return root


# (case, environment changes given the fixture's folder, the files kept).
EXCLUDES_CASES = [
    ("HOME's configuration", lambda t: {}, {"a_gen.py", "c.py"}),
    ("GIT_CONFIG_GLOBAL", lambda t: {"GIT_CONFIG_GLOBAL": t / "a.cfg"}, {"b.py", "c.py"}),
    ("GIT_CONFIG_GLOBAL without the key",
     lambda t: {"GIT_CONFIG_GLOBAL": "/dev/null"}, {"a_gen.py", "b.py"}),
    ("GIT_CONFIG_GLOBAL, XDG_CONFIG_HOME elsewhere",
     lambda t: {"GIT_CONFIG_GLOBAL": "/dev/null", "XDG_CONFIG_HOME": t / "xdg"},
     {"a_gen.py", "b.py", "c.py"}),
    ("GIT_CONFIG_SYSTEM",
     lambda t: {"GIT_CONFIG_GLOBAL": "/dev/null", "GIT_CONFIG_NOSYSTEM": None,
                "GIT_CONFIG_SYSTEM": t / "a.cfg"}, {"b.py", "c.py"}),
    ("GIT_CONFIG_NOSYSTEM",
     lambda t: {"GIT_CONFIG_GLOBAL": "/dev/null", "GIT_CONFIG_SYSTEM": t / "a.cfg"},
     {"a_gen.py", "b.py"}),
    ("GIT_CONFIG_COUNT",
     lambda t: {"GIT_CONFIG_COUNT": "1", "GIT_CONFIG_KEY_0": "core.excludesfile",
                "GIT_CONFIG_VALUE_0": t / "rules-a"}, {"b.py", "c.py"}),
    ("git -c", lambda t: {"GIT_CONFIG_PARAMETERS": f"'core.excludesFile'='{t / 'rules-a'}'"},
     {"b.py", "c.py"}),
    ("older git -c", lambda t: {"GIT_CONFIG_PARAMETERS": f"'core.excludesfile={t / 'rules-a'}'"},
     {"b.py", "c.py"}),
    ("git -c after GIT_CONFIG_COUNT",
     lambda t: {"GIT_CONFIG_COUNT": "1", "GIT_CONFIG_KEY_0": "core.excludesFile",
                "GIT_CONFIG_VALUE_0": "",
                "GIT_CONFIG_PARAMETERS": f"'core.excludesFile'='{t / 'rules-a'}'"},
     {"b.py", "c.py"}),
    ("include", lambda t: {"GIT_CONFIG_GLOBAL": t / "include.cfg"}, {"b.py", "c.py"}),
    ("includeIf gitdir", lambda t: {"GIT_CONFIG_GLOBAL": t / "include-if.cfg"}, {"b.py", "c.py"}),
    ("GIT_CONFIG, which only git config reads", lambda t: {"GIT_CONFIG": t / "a.cfg"},
     {"a_gen.py", "c.py"}),
    ("empty in the global file", lambda t: {"GIT_CONFIG_GLOBAL": t / "empty.cfg"},
     {"a_gen.py", "b.py", "c.py"}),
    ("empty through git -c", lambda t: {"GIT_CONFIG_PARAMETERS": "'core.excludesFile'=''"},
     {"a_gen.py", "b.py", "c.py"}),
]


@pytest.mark.parametrize("changes, kept", [case[1:] for case in EXCLUDES_CASES],
                         ids=[case[0] for case in EXCLUDES_CASES])
def test_the_global_excludes_file_as_git_is_configured(vell, tmp_path, excludes, changes, kept):
    assert_scans_what_git_sees(vell, excludes, environment(tmp_path, **changes(tmp_path)), kept)


def test_an_empty_excludes_file_in_the_repository_means_none(vell, tmp_path, excludes):
    env = environment(tmp_path)
    subprocess.run(["git", "config", "core.excludesFile", ""], cwd=excludes, env=env, check=True)
    assert_scans_what_git_sees(vell, excludes, env, {"a_gen.py", "b.py", "c.py"})


def test_ignore_files_that_are_links_as_git_reads_them(vell, tmp_path):
    """git refuses a .gitignore that is a link, whether it leads out of the repository or
    stays inside, but follows info/exclude and core.excludesFile wherever they lead. A .ignore
    (vell's alone) that is a link is refused alike."""
    root = project(tmp_path, ["a.py", "sub/b.py", "c_1.py", "d_1.py", "other/e.py", "f.py"])
    outside = write(tmp_path / "outside" / "rules", "*.py\n")
    os.symlink(outside, root / ".gitignore")
    write(root / "rules.txt", "b.py\n")
    os.symlink("../rules.txt", root / "sub" / ".gitignore")
    os.symlink(outside, root / "other" / ".ignore")
    write(root / "f-rules.txt", "f.py\n")
    os.symlink("f-rules.txt", root / ".ignore")
    exclude = root / ".git" / "info" / "exclude"
    exclude.unlink(missing_ok=True)
    os.symlink(write(tmp_path / "outside" / "exclude", "c_*.py\n"), exclude)
    global_link = tmp_path / "home" / "global-link"
    os.symlink(write(tmp_path / "outside" / "global", "d_*.py\n"), global_link)
    env = environment(tmp_path, GIT_CONFIG_PARAMETERS=f"'core.excludesFile'='{global_link}'")
    assert_scans_what_git_sees(vell, root, env, {"a.py", "sub/b.py", "other/e.py", "f.py"})


def test_folders_that_only_look_like_repositories_are_ordinary_folders(vell, tmp_path):
    """An empty .git folder, one without HEAD, a .git file that names no repository or holds
    no gitdir line: the outer .gitignore, info/exclude and global rules go on below them."""
    looks = ["empty", "no-head", "names-nothing", "no-gitdir", "bad-head"]
    files = [f"{look}/in/{name}" for look in looks for name in ("a_gen.py", "b_tmp.py", "c_bak.py",
                                                                  "d.py")]
    root = project(tmp_path, files)
    write(root / ".gitignore", "*_gen.py\n")
    write(root / ".git" / "info" / "exclude", "*_tmp.py\n")
    write(tmp_path / "home" / ".config" / "git" / "ignore", "*_bak.py\n")
    (root / "empty" / ".git").mkdir()
    for folder in ("objects", "refs"):
        (root / "no-head" / ".git" / folder).mkdir(parents=True)
        (root / "bad-head" / ".git" / folder).mkdir(parents=True)
    write(root / "bad-head" / ".git" / "HEAD", "not a ref\n")
    write(root / "names-nothing" / ".git", f"gitdir: {tmp_path / 'nothing'}\n")
    write(root / "no-gitdir" / ".git", "garbage\n")
    assert_scans_what_git_sees(vell, root, environment(tmp_path),
                               {f"{look}/in/d.py" for look in looks})


def test_a_linked_work_tree_is_ruled_by_its_repository(vell, tmp_path):
    """A .git file that names a repository makes its folder a work tree, ruled by that
    repository: a linked work tree reads the main repository's info/exclude."""
    root = project(tmp_path, ["a.py", "b_tmp.py"])
    env = environment(tmp_path)
    write(root / ".git" / "info" / "exclude", "*_tmp.py\n")
    subprocess.run(["git", "add", "-A"], cwd=root, env=env, check=True)
    subprocess.run(["git", "commit", "-qm", "fixture"], cwd=root, env=env, check=True)
    linked = tmp_path / "linked"
    subprocess.run(["git", "worktree", "add", "-q", str(linked)], cwd=root, env=env, check=True)
    write(linked / "new.py", TEST_FILE)
    write(linked / "new_tmp.py", TEST_FILE)
    # git lists untracked files alone; the scan reads the tracked a.py too.
    assert git_sees(linked, env) == {"new.py"}
    assert vell_scans(vell, linked, env) == {"a.py", "new.py"}


SPACES = {"a b.py": True, "a\tb.py": True, "a\vb.py": False, "a\fb.py": False}


def test_space_classes_and_nul_bytes_as_git_reads_them(vell, tmp_path):
    """git's [[:space:]] is space, tab, line feed and carriage return; a NUL byte ends a line
    of an ignore file."""
    root = project(tmp_path, [*SPACES, "x.py", "xy.py", "zz.py", "keep.py"])
    write(root / ".gitignore", b"a[[:space:]]b.py\nx\0y.py\nzz\0.py\nkeep.py  \0 junk\n")
    assert_scans_what_git_sees(vell, root, environment(tmp_path),
                               {name for name, ignored in SPACES.items() if not ignored}
                               | {"x.py", "xy.py", "zz.py"})


def test_what_is_by_design_is_in_the_readme(vell, tmp_path):
    """The walker honours ignore files whatever git tracks, and a .ignore file wins over the
    .gitignore beside it: the README's Status says so."""
    root = project(tmp_path, ["tracked_gen.py", "special.py", "plain.py"])
    env = environment(tmp_path)
    write(root / ".gitignore", "*_gen.py\n!special.py\n")
    write(root / ".ignore", "special.py\n")
    subprocess.run(["git", "add", "-f", "tracked_gen.py"], cwd=root, env=env, check=True)
    assert vell_scans(vell, root, env) == {"plain.py"}

    readme = open(os.path.join(os.path.dirname(__file__), "..", "..", "README.md"),
                  encoding="utf-8").read()
    status = readme.split("## Status", 1)[1].split("\n## ", 1)[0]
    bullet = next((b for b in status.split("\n- ") if "git add -f" in b), "")
    assert "ignore" in bullet and ".ignore" in bullet and ".gitignore" in bullet, bullet
