"""What git reads from the environment, vell reads too: the repository that GIT_DIR and
GIT_WORK_TREE choose (a project kept inside another repository's work tree, its own git folder
elsewhere), and the committer that GIT_COMMITTER_NAME and GIT_COMMITTER_EMAIL name. History,
committer, stamp commit and tag all belong to the one repository and the one person git uses."""

import json
import os
import subprocess

import pytest

from reporting_repo import requirement
from support import authoring_repo


def base_env(home, **extra):
    """No identity from the environment and no system configuration: what is not given here
    comes from the repositories' own configuration."""
    env = {"HOME": str(home), "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
           "GIT_CONFIG_NOSYSTEM": "1", "NO_COLOR": "1"}
    env.update(extra)
    return env


def git(env, *args, cwd):
    return subprocess.run(["git", *args], cwd=cwd, env=env, check=True, capture_output=True,
                          text=True).stdout.strip()


def project_files(root):
    authoring_repo(root, "requirements/SYS", "needs", "stakeholders", files={
        "requirements/SYS/REQ-SYS-0001.toml": requirement("REQ-SYS-0001", "Boot", "The system shall boot."),
        "requirements/SYS/REQ-SYS-0002.toml": requirement("REQ-SYS-0002", "Stop", "The system shall stop."),
    })


@pytest.fixture
def nested(tmp_path):
    """tmp/outer: a repository of its own, committed; tmp/outer/proj: a project inside its work
    tree whose repository is tmp/proj.git, chosen by GIT_DIR and GIT_WORK_TREE given relative to
    tmp, the directory vell runs in (not the project root, where vell runs git)."""
    home = tmp_path / "home"
    home.mkdir()
    plain = base_env(home)
    outer = tmp_path / "outer"
    git(plain, "init", "-q", str(outer), cwd=tmp_path)
    git(plain, "config", "user.name", "Outer Owner", cwd=outer)
    git(plain, "config", "user.email", "outer@example.com", cwd=outer)
    (outer / "README").write_text("outer\n")
    git(plain, "add", "-A", cwd=outer)
    git(plain, "commit", "-qm", "outer", cwd=outer)

    proj = outer / "proj"
    proj.mkdir()
    git(plain, "init", "-q", "--bare", str(tmp_path / "proj.git"), cwd=tmp_path)
    env = dict(plain, GIT_DIR="proj.git", GIT_WORK_TREE="outer/proj")
    git(env, "config", "user.name", "Inner Owner", cwd=tmp_path)
    git(env, "config", "user.email", "inner@example.com", cwd=tmp_path)
    project_files(proj)
    git(env, "add", "-A", cwd=tmp_path)
    git(env, "commit", "-qm", "first", cwd=tmp_path)
    return {"tmp": tmp_path, "outer": outer, "proj": proj, "env": env, "plain": plain}


def run_nested(vell, nested, *args, env=None):
    return vell("--repo-root", "outer/proj", *args, cwd=nested["tmp"], env=env or nested["env"])


def outer_state(nested):
    outer = nested["outer"]
    return (git(nested["plain"], "rev-parse", "HEAD", cwd=outer),
            git(nested["plain"], "tag", "-l", cwd=outer),
            git(nested["plain"], "log", "--all", "--format=%H %cn %s", cwd=outer))


def test_baseline_commits_and_tags_in_the_repository_git_dir_names(vell, nested):
    env, tmp = nested["env"], nested["tmp"]
    before = outer_state(nested)
    result = run_nested(vell, nested, "--json", "baseline", "1.0.0")
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout)["by"] == "Inner Owner"
    stamped = (nested["proj"] / ".vell/requirements/SYS/REQ-SYS-0001.toml").read_text()
    assert 'baselined_by = "Inner Owner"' in stamped

    # The stamp commit, the tag on it and the tagger: all in proj.git, by its committer.
    assert git(env, "log", "-1", "--format=%s|%cn", cwd=tmp) == (
        "baseline: stamp requirements at 1.0.0|Inner Owner")
    assert git(env, "rev-parse", "vell/1.0.0^{commit}", cwd=tmp) == git(env, "rev-parse", "HEAD", cwd=tmp)
    assert git(env, "for-each-ref", "--format=%(taggername)", "refs/tags/vell/1.0.0", cwd=tmp) == "Inner Owner"
    assert git(env, "status", "--porcelain", cwd=tmp) == ""
    assert outer_state(nested) == before


def test_history_comes_from_the_repository_git_dir_names(vell, nested):
    env, tmp = nested["env"], nested["tmp"]
    path = nested["proj"] / ".vell/requirements/SYS/REQ-SYS-0001.toml"
    path.write_text(requirement("REQ-SYS-0001", "Boot", "The system shall boot in 2 s."))
    git(env, "commit", "-qam", "faster", cwd=tmp)
    head = git(env, "rev-parse", "HEAD", cwd=tmp)

    log = run_nested(vell, nested, "--json", "log", "REQ-SYS-0001")
    assert log.returncode == 0, log.stderr
    assert [(c["hash"], c["message"]) for c in json.loads(log.stdout)["commits"]] == [
        (head, "faster"), (git(env, "rev-parse", "HEAD~1", cwd=tmp), "first")]

    path.write_text(requirement("REQ-SYS-0001", "Boot", "The system shall boot in 1 s."))
    impact = run_nested(vell, nested, "--json", "impact", "HEAD~1")
    assert impact.returncode == 0, impact.stderr
    assert json.loads(impact.stdout)["requirements"] == [{"id": "REQ-SYS-0001", "change": "semantic"}]


@pytest.mark.parametrize("args", [["baseline", "1.0.0"], ["log", "REQ-SYS-0001"], ["impact", "HEAD"]])
def test_a_git_dir_that_cannot_be_opened_fails_before_anything_is_written(vell, nested, args):
    env = dict(nested["env"], GIT_DIR="missing.git")
    files = sorted((p, p.read_bytes()) for p in nested["proj"].rglob("*") if p.is_file())
    before = outer_state(nested)
    result = run_nested(vell, nested, *args, env=env)
    assert (result.returncode, result.stdout) == (3, "")
    assert (f"cannot open the git repository {nested['tmp'] / 'missing.git'} named by GIT_DIR: "
            in result.stderr), result.stderr
    assert sorted((p, p.read_bytes()) for p in nested["proj"].rglob("*") if p.is_file()) == files
    assert outer_state(nested) == before


BOT = {"GIT_COMMITTER_NAME": "Cee Eye Bot", "GIT_COMMITTER_EMAIL": "bot@ci.example",
       "GIT_AUTHOR_NAME": "Cee Eye Bot", "GIT_AUTHOR_EMAIL": "bot@ci.example"}


@pytest.mark.parametrize("configured", [False, True], ids=["variables-only", "variables-and-config"])
def test_the_committer_variables_name_the_stamp_the_commit_and_the_tagger(vell, tmp_path, configured):
    home = tmp_path / "home"
    home.mkdir()
    # No configuration file git or the library could find an identity in.
    env = base_env(home, GIT_CONFIG_GLOBAL=str(home / "absent.gitconfig"), **BOT)
    root = tmp_path / "repo"
    git(env, "init", "-q", str(root), cwd=tmp_path)
    if configured:
        git(env, "config", "user.name", "Configured Person", cwd=root)
        git(env, "config", "user.email", "configured@example.com", cwd=root)
    project_files(root)
    git(env, "add", "-A", cwd=root)
    git(env, "commit", "-qm", "first", cwd=root)

    result = vell("--repo-root", str(root), "--json", "baseline", "1.0.0", env=env)
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout)["by"] == "Cee Eye Bot"
    assert 'baselined_by = "Cee Eye Bot"' in (root / ".vell/requirements/SYS/REQ-SYS-0002.toml").read_text()
    assert git(env, "log", "-1", "--format=%cn <%ce>", cwd=root) == "Cee Eye Bot <bot@ci.example>"
    assert git(env, "for-each-ref", "--format=%(taggername) %(taggeremail)", "refs/tags/vell/1.0.0",
               cwd=root) == "Cee Eye Bot <bot@ci.example>"
