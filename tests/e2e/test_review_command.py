"""`vell review`: a review recorded in `.vell/evidence.toml`, and what it settles."""

import json

from support import plain_env
from test_verify_command import EVIDENCE, commit_all, repo, verify  # noqa: F401 (fixture)

REQUIREMENT_PATH = ".vell/requirements/SYS/REQ-SYS-0001.toml"


def review(vell, root, *args):
    return vell("--repo-root", str(root), "review", *args, env=plain_env())


def reword(root):
    path = root / REQUIREMENT_PATH
    path.write_text(path.read_text().replace("add two numbers", "add two integers"))


def test_nothing_to_settle_is_still_recorded(vell, repo):
    commit_all(repo)
    assert verify(vell, repo, "--results", str(repo / "results.xml")).returncode == 0
    done = review(vell, repo, "REQ-SYS-0001", "--note", "checked")
    assert done.returncode == 0, done.stderr
    assert "Nothing to settle  (no unchanged-test or upstream finding; review recorded anyway)" in done.stdout
    assert "Review recorded" in done.stdout
    text = (repo / EVIDENCE).read_text()
    assert "[[review]]" in text and 'note = "checked"' in text


def test_unchanged_tests_after_rewording_are_settled(vell, repo):
    commit_all(repo)
    assert verify(vell, repo, "--results", str(repo / "results.xml")).returncode == 0
    reword(repo)
    again = verify(vell, repo, "--results", str(repo / "results.xml"))
    assert "with unchanged tests after the requirement changed" in again.stdout
    done = vell("--repo-root", str(repo), "--json", "review", "REQ-SYS-0001", env=plain_env())
    assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout)
    assert list(report) == ["review", "cleared", "written"]
    assert report["cleared"][0]["reason"] == "tests_unchanged"
    assert "note" not in report["review"] and report["review"]["commit"] is not None
    assert report["written"] is True


def test_rewording_without_new_results_stays_suspect_and_dry_run_writes_nothing(vell, repo):
    commit_all(repo)
    assert verify(vell, repo, "--results", str(repo / "results.xml")).returncode == 0
    reword(repo)
    before = (repo / EVIDENCE).read_bytes()
    done = review(vell, repo, "REQ-SYS-0001", "--dry-run")
    assert done.returncode == 0, done.stderr
    assert ("Still Suspect  (the requirement changed since its tests ran; rerun them and "
            "`vell verify`)") in done.stdout
    assert "Dry run: review not written" in done.stdout
    assert (repo / EVIDENCE).read_bytes() == before


def test_only_requirements_can_be_reviewed(vell, repo):
    done = review(vell, repo, "NEED-0001")
    assert done.returncode == 2
    assert "no requirement with ID `NEED-0001`" in done.stderr
    assert not (repo / EVIDENCE).exists()
