"""A folder that many paths inside the repository reach through links is walked once. A ladder
of folders, each holding two links to the next, reaches its last folder by 2^35 paths: every
command that walks the item folders, the decorator in a real pytest run, and a real commit
through the pre-commit hook finish at once, and each item is read once, named by the first
path in walk order that reaches it."""

import json
import os
import subprocess
import time

import pytest

from support import (authoring_repo, commit_all, git_env, git_work_tree, plain_env,
                     verified_requirement, verifies_tests)

RUNGS = 36

# Each case takes a fraction of a second once every folder is walked once; walking every path
# would take longer than the age of the universe. The bound is generous so that a loaded
# machine does not fail the test.
BOUND_SECONDS = 10
# Where a run that would not end is given up.
TIMEOUT = 60

SYS = ".vell/requirements/SYS"


def rid(rung):
    return f"REQ-SYS-{rung + 1:04d}"


def activity(rung):
    return f"VA-{rid(rung)[4:]}-01"


def ladder(root, under=SYS, rungs=RUNGS):
    """Folders L0 … L<rungs-1> below `under`, each holding one requirement and two links, `a`
    and `b`, to the next folder."""
    base = root / under
    for rung in range(rungs):
        folder = base / f"L{rung}"
        folder.mkdir(parents=True)
        (folder / f"{rid(rung)}.toml").write_text(
            verified_requirement([(activity(rung), "Ladder step")], id_=rid(rung)))
        if rung + 1 < rungs:
            for name in ("a", "b"):
                os.symlink(f"../L{rung + 1}", folder / name)
    return root


def first_path(rung):
    """Where the walk first reaches a rung's requirement: down the `a` links from L0."""
    return "/".join([SYS, "L0", *["a"] * rung, f"{rid(rung)}.toml"])


@pytest.fixture
def repo(tmp_path):
    root = git_work_tree(tmp_path, "repo")
    authoring_repo(root, "requirements/SYS", "needs", "stakeholders")
    return ladder(root)


def timed(run):
    began = time.monotonic()
    done = run()
    return done, time.monotonic() - began


def test_commands_walk_each_folder_once_and_read_each_item_once(vell, repo):
    env = plain_env()
    (repo / "tests").mkdir()
    (repo / "tests/test_ladder.py").write_text(verifies_tests(
        *[(activity(rung), f"test_step_{rung}", "assert True") for rung in range(RUNGS)]))
    runs = [["lint"], ["--json", "search", "Adding"], ["--json", "coverage"], ["scan"],
            ["rehash", "--dry-run"]]
    elapsed = 0.0
    outputs = {}
    for args in runs:
        done, seconds = timed(lambda: vell("--repo-root", str(repo), *args, env=env,
                                           timeout=TIMEOUT))
        elapsed += seconds
        assert done.returncode == 0, (args, done.stdout + done.stderr)
        outputs[args[-1]] = done.stdout
    assert elapsed < BOUND_SECONDS, elapsed
    assert f"No lint findings ({RUNGS} requirements" in outputs["lint"]

    hits = json.loads(outputs["Adding"])["hits"]
    assert [(hit["subject"]["id"], hit["path"]) for hit in hits] == [
        (rid(rung), first_path(rung)) for rung in range(RUNGS)]
    coverage = json.loads(outputs["coverage"])
    assert [item["id"] for item in coverage["requirements"]] == [rid(rung) for rung in range(RUNGS)]
    assert sum(coverage["summary"].values()) == RUNGS


DECORATED = '''import vell


@vell.verifies("{last}")
def test_last():
    assert "`{last_req}`" in test_last.__doc__


@vell.verifies("{middle}")
def test_middle():
    assert "`{middle_req}`" in test_middle.__doc__


@vell.verifies("{first}")
def test_first():
    assert "`{first_req}`" in test_first.__doc__
'''


def test_the_decorator_walks_each_folder_once(repo):
    (repo / "tests").mkdir()
    (repo / "tests/test_ladder.py").write_text(DECORATED.format(
        last=activity(RUNGS - 1), last_req=rid(RUNGS - 1), middle=activity(RUNGS // 2),
        middle_req=rid(RUNGS // 2), first=activity(0), first_req=rid(0)))
    env = dict(plain_env(), PYTHONPATH=os.environ["VELL_PYTHONPATH"], PYTHONDONTWRITEBYTECODE="1")
    # The interpreter and pytest starting up, measured apart so the bound is the lookups'.
    started, baseline = timed(lambda: subprocess.run(
        ["/usr/bin/python3", "-c", "import pytest, vell"], env=env, capture_output=True))
    assert started.returncode == 0, started.stderr
    done, seconds = timed(lambda: subprocess.run(
        ["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider", "tests"],
        cwd=repo, env=env, capture_output=True, text=True, timeout=TIMEOUT))
    assert done.returncode == 0, done.stdout + done.stderr
    assert "3 passed" in done.stdout
    assert seconds - baseline < BOUND_SECONDS, (seconds, baseline)


def test_a_commit_through_the_hook_walks_each_folder_once(vell, repo, tmp_path):
    # vell first on PATH, as the hook finds it.
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "vell").symlink_to(os.environ["VELL_BIN"])
    env = git_env(tmp_path / "home")
    env.update(NO_COLOR="1", PATH=f"{bin_dir}:{env['PATH']}")
    for args in (["rehash"], ["install-hook"]):
        done = vell("--repo-root", str(repo), *args, env=env, timeout=TIMEOUT)
        assert done.returncode == 0, done.stdout + done.stderr
    subprocess.run(["git", "add", "-A"], cwd=repo, env=env, check=True)
    done, seconds = timed(lambda: subprocess.run(
        ["git", "commit", "-q", "-m", "ladder"], cwd=repo, env=env, capture_output=True,
        text=True, timeout=TIMEOUT))
    assert done.returncode == 0, done.stdout + done.stderr
    assert seconds < BOUND_SECONDS, seconds
    # The hook judged what the commit records, links and all.
    listed = subprocess.run(["git", "ls-files", "-s", f"{SYS}/L0/a"], cwd=repo, env=env,
                            capture_output=True, text=True, check=True).stdout
    assert listed.startswith("120000 ")

    # A requirement staged with a stale hash, reached by its 2^35 paths, stops the commit.
    last = repo / SYS / f"L{RUNGS - 1}" / f"{rid(RUNGS - 1)}.toml"
    last.write_text(last.read_text().replace("\n[verification]", f'content_hash = "v1:{"0" * 64}"'
                                                                  "\n\n[verification]", 1))
    subprocess.run(["git", "add", "-A"], cwd=repo, env=env, check=True)
    done, seconds = timed(lambda: subprocess.run(
        ["git", "commit", "-q", "-m", "stale"], cwd=repo, env=env, capture_output=True,
        text=True, timeout=TIMEOUT))
    assert seconds < BOUND_SECONDS, seconds
    assert done.returncode != 0, done.stdout + done.stderr
    assert ("this commit would record stale content hashes in "
            f"{SYS}/L{RUNGS - 1}/{rid(RUNGS - 1)}.toml") in done.stderr, done.stderr


# (link, target, the paths that name the two requirements): a second name for a folder, for a
# file and for the whole category folder. The first path in walk order names each: `L0/a`
# comes before `L0/also` and `L1`, `REQ-SYS-0002.toml` before `again.toml`, `ALIAS` before
# `SYS`.
SECOND_NAMES = [
    ("SYS/L0/also", "../L1", [f"{SYS}/L0/REQ-SYS-0001.toml", f"{SYS}/L0/a/REQ-SYS-0002.toml"]),
    ("SYS/L1/again.toml", "REQ-SYS-0002.toml",
     [f"{SYS}/L0/REQ-SYS-0001.toml", f"{SYS}/L0/a/REQ-SYS-0002.toml"]),
    ("ALIAS", "SYS", [".vell/requirements/ALIAS/L0/REQ-SYS-0001.toml",
                      ".vell/requirements/ALIAS/L0/a/REQ-SYS-0002.toml"]),
]


@pytest.mark.parametrize("link,target,paths", SECOND_NAMES, ids=["folder", "file", "category"])
def test_an_item_reached_twice_is_one_item(vell, tmp_path, link, target, paths):
    root = git_work_tree(tmp_path, "repo")
    authoring_repo(root, "requirements/SYS", "needs", "stakeholders")
    ladder(root, rungs=2)
    os.symlink(target, root / ".vell/requirements" / link)
    commit_all(root)
    env = plain_env()
    lint = vell("--repo-root", str(root), "lint", env=env)
    assert lint.returncode == 0, lint.stdout + lint.stderr
    assert "No lint findings (2 requirements" in lint.stdout
    searched = vell("--repo-root", str(root), "--json", "search", "Adding", env=env)
    assert [hit["path"] for hit in json.loads(searched.stdout)["hits"]] == paths
