"""`vell baseline` judges the tree it would tag before it writes anything: a refused baseline,
and its dry run, leave every file, the index, HEAD and the tags as they were, so that following
the refusal's advice leads to a tag that holds every requirement with its stamp. Its `stamped`
list is what the stamp commit holds, and a file left out is named with what the tag lacks."""

import datetime
import json
import shutil

import pytest

from reporting_repo import Repo, requirement

FOLDER = ".vell/requirements/SYS"
REQ1, REQ2, REQ3 = (f"{FOLDER}/REQ-SYS-000{n}.toml" for n in (1, 2, 3))
REFUSAL = ("  ✗ the stamp commit of `vell/2.0.0` would record stale content hashes in {}; run "
           "`vell rehash`, commit them and run the baseline again\n")


@pytest.fixture
def repo(tmp_path):
    return Repo(tmp_path)


def run(vell, repo, *args, env=None):
    return vell("--repo-root", str(repo.root), *args, env=env or dict(repo.env, NO_COLOR="1"))


def utc_today():
    return datetime.datetime.now(datetime.timezone.utc).date().isoformat()


def state(repo):
    """Every file of the work tree byte for byte, and what git records: HEAD, the tags, the
    index and the status."""
    files = {str(p.relative_to(repo.root)): p.read_bytes()
             for p in sorted(repo.root.rglob("*")) if p.is_file() and ".git" not in p.parts}
    return (files, repo.git("rev-parse", "HEAD"), repo.git("tag", "-l"),
            repo.git("ls-files", "--stage"), repo.git("status", "--porcelain", "--untracked-files=all"))


def test_a_refused_baseline_writes_nothing_and_its_advice_leads_to_a_whole_tag(vell, repo):
    """HEAD records a stale hash (committed past any hook) and a new requirement is not yet
    tracked: the dry run and the run refuse alike and change nothing. Rehashed and committed
    as the refusal says, the next run stamps and commits every requirement, the new one too."""
    assert run(vell, repo, "rehash", "--all").returncode == 0
    repo.commit("first")
    (repo.root / REQ1).write_text((repo.root / REQ1).read_text().replace("shall boot", "shall boot fast"))
    repo.commit("a statement changed, its hash not")
    repo.write("requirements/SYS/REQ-SYS-0003.toml", requirement("REQ-SYS-0003", "Log", "The system shall log."))
    before = state(repo)

    for dry_run in (["--dry-run"], []):
        refused = run(vell, repo, "baseline", "2.0.0", *dry_run)
        assert (refused.returncode, refused.stdout, refused.stderr) == (3, "", REFUSAL.format(REQ1))
        assert state(repo) == before

    assert run(vell, repo, "rehash").returncode == 0
    repo.git("add", REQ1)
    repo.git("commit", "-qm", "rehash")
    done = run(vell, repo, "--json", "baseline", "2.0.0")
    assert (done.returncode, done.stderr) == (0, "")
    assert json.loads(done.stdout)["stamped"] == [REQ1, REQ2, REQ3]
    assert repo.git("show", "--name-only", "--format=", "HEAD").split() == [REQ1, REQ2, REQ3]
    assert repo.git("rev-parse", "vell/2.0.0^{commit}") == repo.git("rev-parse", "HEAD")
    tagged = repo.git("show", f"vell/2.0.0:{REQ3}")
    assert tagged == (repo.root / REQ3).read_text() and "baselined_at" in tagged
    assert repo.git("status", "--porcelain") == ""


def test_a_rerun_counts_what_its_commit_holds_and_names_what_the_tag_lacks(vell, repo, tmp_path):
    """A run that git stopped at its commit left all three files stamped and staged. Then REQ2
    is edited and REQ3, new, unstaged: the re-run commits REQ1 and the index's stamped REQ2, so
    both count, and the tag lacks REQ3 whole, which the warning says."""
    day = utc_today()
    repo.commit("first")
    repo.write("requirements/SYS/REQ-SYS-0003.toml", requirement("REQ-SYS-0003", "Log", "The system shall log."))
    failing = tmp_path / "failing-git"
    failing.mkdir()
    (failing / "git").write_text(
        '#!/bin/sh\ncase "$1" in commit) echo stopped >&2; exit 1;; esac\n'
        f'exec {shutil.which("git")} "$@"\n')
    (failing / "git").chmod(0o755)
    stopped = run(vell, repo, "baseline", "1.0.0",
                  env=dict(repo.env, NO_COLOR="1", PATH=f"{failing}:{repo.env['PATH']}"))
    assert (stopped.returncode, stopped.stderr) == (3, "  ✗ git failed: stopped\n")
    assert repo.git("diff", "--cached", "--name-only").split() == [REQ1, REQ2, REQ3]

    (repo.root / REQ2).write_text((repo.root / REQ2).read_text().replace('"Stop"', '"Halt"'))
    repo.git("rm", "-q", "--cached", REQ3)
    again = run(vell, repo, "--json", "baseline", "1.0.0")
    if utc_today() != day:
        pytest.skip("the UTC date changed during the test, so every file was stamped again")
    assert again.returncode == 0, again.stderr
    assert json.loads(again.stdout)["stamped"] == [REQ1, REQ2]
    assert repo.git("show", "--name-only", "--format=", "HEAD").split() == [REQ1, REQ2]
    assert [json.loads(line)["warning"]["message"] for line in again.stderr.splitlines()] == [
        f"left {REQ3} out of the stamp commit: it is not committed, so `vell/1.0.0` lacks the "
        "whole file"]
    assert "baselined_at" in repo.git("show", f"vell/1.0.0:{REQ2}")
    assert REQ3 not in repo.git("ls-tree", "-r", "--name-only", "vell/1.0.0")
    assert repo.git("status", "--porcelain") == f" M {REQ2}\n?? {REQ3}\n"
