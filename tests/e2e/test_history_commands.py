"""`diff`, `log` and `baseline` over a git repository the tests build."""

import datetime
import json
import shutil

import pytest

from reporting_repo import Repo, requirement


@pytest.fixture
def repo(tmp_path):
    return Repo(tmp_path)


def run(vell, repo, *args):
    env = dict(repo.env, NO_COLOR="1")
    return vell("--repo-root", str(repo.root), *args, env=env)


def test_diff_lists_added_removed_and_both_kinds_of_change(vell, repo):
    first = repo.commit("first")
    repo.write("requirements/SYS/REQ-SYS-0001.toml", requirement("REQ-SYS-0001", "Boot", "The system shall boot fast."))
    repo.write("requirements/SYS/REQ-SYS-0002.toml", requirement("REQ-SYS-0002", "Halt", "The system shall stop."))
    repo.write("requirements/SYS/REQ-SYS-0003.toml", requirement("REQ-SYS-0003", "New", "The system shall log."))
    second = repo.commit("second")

    text = run(vell, repo, "diff", first, second)
    assert text.returncode == 0, text.stderr
    assert text.stdout == (
        f"\n  Diff  {first} → {second}  (1 added, 0 removed, 2 modified)\n"
        "\n  +  Added\n     ·  REQ-SYS-0003\n"
        "\n  ~  Modified\n     ·  REQ-SYS-0001  [semantic]\n     ·  REQ-SYS-0002  [admin]\n\n"
    )
    swapped = json.loads(run(vell, repo, "--json", "diff", "HEAD", "HEAD~1").stdout)
    assert swapped == {
        "from": "HEAD", "to": "HEAD~1", "added": [], "removed": ["REQ-SYS-0003"],
        "modified": [{"id": "REQ-SYS-0001", "change": "semantic"},
                     {"id": "REQ-SYS-0002", "change": "cosmetic"}],
    }
    same = run(vell, repo, "diff", "HEAD", second)
    assert same.stdout == f"  ✓ No changes between HEAD and {second}\n"
    unknown = run(vell, repo, "diff", "HEAD", "nowhere")
    assert (unknown.returncode, unknown.stdout) == (3, "")
    assert "could not resolve 'nowhere' as a git ref or vell baseline" in unknown.stderr


def test_log_lists_commits_of_one_file_in_utc(vell, repo):
    repo.commit("first\n\n", date="2024-05-02T01:30:00+02:00")
    repo.write("needs/NEED-0001.toml", repo.root.joinpath(".vell/needs/NEED-0001.toml").read_text() + "rationale = \"r\"\n")
    repo.commit("need only")
    repo.write("requirements/SYS/REQ-SYS-0001.toml", requirement("REQ-SYS-0001", "Boot", "Changed."))
    repo.commit("second\n\nwith a body  \n")

    text = run(vell, repo, "log", "REQ-SYS-0001")
    assert text.returncode == 0, text.stderr
    lines = text.stdout.split("\n")
    assert lines[:2] == ["", "  REQ-SYS-0001  2 commits"]
    assert lines[2].endswith("  Ann Author  second")
    assert lines[3:5] == ["", "with a body"]
    assert lines[5][2:].split(" ", 1)[1] == "2024-05-01  Ann Author  first"
    assert lines[6:] == ["", ""]

    report = json.loads(run(vell, repo, "--json", "log", "REQ-SYS-0001").stdout)
    assert report["id"] == "REQ-SYS-0001"
    assert [c["message"] for c in report["commits"]] == ["second\n\nwith a body", "first"]
    assert report["commits"][1]["timestamp"] == "2024-05-01T23:30:00+00:00"
    assert len(report["commits"][0]["hash"]) == 40
    assert lines[5][2:10] == report["commits"][1]["hash"][:8]


@pytest.mark.parametrize("id_", ["NEED-0001", "REQ-SYS-0099"])
def test_log_of_anything_but_a_loaded_requirement_fails(vell, repo, id_):
    repo.commit("first")
    result = run(vell, repo, "log", id_)
    assert (result.returncode, result.stdout) == (3, "")
    assert f"requirement `{id_}` not found" in result.stderr


def test_log_of_an_uncommitted_requirement(vell, repo):
    repo.commit("first")
    repo.write("requirements/SYS/REQ-SYS-0003.toml", requirement("REQ-SYS-0003", "New", "S."))
    text = run(vell, repo, "log", "REQ-SYS-0003")
    assert text.stdout == "  ✓ No committed history found\n     └─ id                  REQ-SYS-0003\n"
    assert json.loads(run(vell, repo, "--json", "log", "REQ-SYS-0003").stdout) == {
        "id": "REQ-SYS-0003", "commits": []}


def snapshot(repo):
    return (repo.git("rev-parse", "HEAD"), repo.git("tag", "-l"), repo.git("status", "--porcelain"),
            sorted((p.name, p.read_bytes()) for p in repo.root.rglob("*.toml")))


def test_baseline_dry_run_changes_nothing(vell, repo):
    repo.commit("first")
    before = snapshot(repo)
    result = run(vell, repo, "--json", "baseline", "1.0.0-rc.1", "--dry-run")
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout) == {
        "tag": "vell/1.0.0-rc.1", "by": "Ann Author",
        "stamped": [".vell/requirements/SYS/REQ-SYS-0001.toml", ".vell/requirements/SYS/REQ-SYS-0002.toml"],
        "dry_run": True}
    assert snapshot(repo) == before
    text = run(vell, repo, "baseline", "1.0.0", "--dry-run")
    assert text.stdout.startswith("  ✓ Baseline would be created\n     └─ tag                 vell/1.0.0\n")


def test_baseline_stamps_commits_and_tags(vell, repo):
    repo.commit("first")
    result = run(vell, repo, "baseline", "2.3.4+build.7")
    assert result.returncode == 0, result.stderr
    assert result.stdout == (
        "  ✓ Baseline created\n     └─ tag                 vell/2.3.4+build.7\n"
        "     └─ stamped             2\n     └─ by                  Ann Author\n")
    assert repo.git("log", "-1", "--format=%s").strip() == "baseline: stamp requirements at 2.3.4+build.7"
    assert repo.git("tag", "-l", "--format=%(contents)", "vell/2.3.4+build.7").rstrip("\n") == (
        "Requirements baseline 2.3.4+build.7\n\nProject: demo")
    stamped = (repo.root / ".vell/requirements/SYS/REQ-SYS-0001.toml").read_text()
    assert "[approval]" in stamped and 'baselined_by = "Ann Author"' in stamped
    assert repo.git("status", "--porcelain") == ""
    # The baseline's name is a revision from now on.
    repo.write("requirements/SYS/REQ-SYS-0002.toml", requirement("REQ-SYS-0002", "Stop", "Changed."))
    repo.commit("after the baseline")
    since = json.loads(run(vell, repo, "--json", "diff", "2.3.4+build.7", "HEAD").stdout)
    assert since["modified"] == [{"id": "REQ-SYS-0002", "change": "semantic"}]


@pytest.mark.parametrize("version", ["v1.0.0", "1.0", "01.0.0"])
def test_baseline_refuses_what_is_not_semver(vell, repo, version):
    repo.commit("first")
    result = run(vell, repo, "baseline", version)
    assert (result.returncode, result.stdout) == (2, "")
    assert f"baseline version `{version}` is not semver: " in result.stderr


@pytest.mark.parametrize("dry_run", [[], ["--dry-run"]])
def test_baseline_with_an_existing_tag_changes_nothing(vell, repo, dry_run):
    repo.commit("first")
    repo.git("tag", "vell/1.0.0")
    before = snapshot(repo)
    result = run(vell, repo, "baseline", "1.0.0", *dry_run)
    assert (result.returncode, result.stdout) == (3, "")
    assert "vell/1.0.0" in result.stderr
    assert snapshot(repo) == before


def utc_today():
    return datetime.datetime.now(datetime.timezone.utc).date().isoformat()


def test_a_baseline_commits_its_stamps_and_never_the_users_edits(vell, repo):
    """Two baselines on one day: what the first stamped is committed, so the second stamps only
    a requirement added since. A statement edited and a stamped file written since, neither
    committed, stay out of both later commits, and the tags go on without them."""
    day = utc_today()
    repo.commit("first")
    assert run(vell, repo, "baseline", "1.0.0").returncode == 0
    folder = repo.root / ".vell" / "requirements" / "SYS"
    repo.write("requirements/SYS/REQ-SYS-0003.toml", requirement("REQ-SYS-0003", "Log", "The system shall log."))
    repo.commit("a new requirement")
    boot = folder / "REQ-SYS-0001.toml"
    edited = boot.read_text().replace("The system shall boot.", "The system shall boot in 2 s.")
    boot.write_text(edited)
    # Not in HEAD, and already carrying this baseline's stamp.
    stamped_copy = (folder / "REQ-SYS-0002.toml").read_text().replace("REQ-SYS-0002", "REQ-SYS-0004")
    (folder / "REQ-SYS-0004.toml").write_text(stamped_copy)
    left_alone = " M .vell/requirements/SYS/REQ-SYS-0001.toml\n?? .vell/requirements/SYS/REQ-SYS-0004.toml\n"

    second = run(vell, repo, "--json", "baseline", "1.0.1")
    if utc_today() != day:
        pytest.skip("the UTC date changed during the test, so every file was stamped again")
    assert second.returncode == 0, second.stderr
    assert json.loads(second.stdout)["stamped"] == [".vell/requirements/SYS/REQ-SYS-0003.toml"]
    assert repo.git("log", "-1", "--format=%s").strip() == "baseline: stamp requirements at 1.0.1"
    assert repo.git("show", "--name-only", "--format=", "HEAD") == ".vell/requirements/SYS/REQ-SYS-0003.toml\n"
    assert repo.git("rev-parse", "vell/1.0.1^{commit}") == repo.git("rev-parse", "HEAD")
    assert repo.git("status", "--porcelain") == left_alone
    assert boot.read_text() == edited

    head = repo.git("rev-parse", "HEAD")
    third = run(vell, repo, "--json", "baseline", "1.0.2")
    if utc_today() != day:
        pytest.skip("the UTC date changed during the test, so every file was stamped again")
    assert third.returncode == 0, third.stderr
    assert json.loads(third.stdout)["stamped"] == []
    assert repo.git("rev-parse", "HEAD") == head
    assert repo.git("rev-parse", "vell/1.0.2^{commit}") == head
    assert repo.git("status", "--porcelain") == left_alone
    assert boot.read_text() == edited


def test_a_baseline_rerun_names_each_stamped_file_it_leaves_out(vell, repo, tmp_path):
    """A run stopped after stamping (here by a `git` that fails), then edits: the re-run
    commits the file that differs from HEAD by the stamp alone and leaves out, naming them,
    a stamped file edited since and a stamped file HEAD lacks; a file whose stamp HEAD holds
    already is left out without a word, since the tag carries its stamp."""
    day = utc_today()
    folder = repo.root / ".vell" / "requirements" / "SYS"
    stamp = f'\n[approval]\nbaselined_at = {day}\nbaselined_by = "Ann Author"\n'
    repo.write("requirements/SYS/REQ-SYS-0003.toml",
               requirement("REQ-SYS-0003", "Log", "The system shall log.") + stamp)
    repo.commit("first")
    failing = tmp_path / "failing-git"
    failing.mkdir()
    # Only the stamp commit fails: vell also asks git who the committer is.
    (failing / "git").write_text(
        '#!/bin/sh\ncase "$1" in add|commit) echo stopped >&2; exit 1;; esac\n'
        f'exec {shutil.which("git")} "$@"\n')
    (failing / "git").chmod(0o755)
    stopped = vell("--repo-root", str(repo.root), "baseline", "1.0.0",
                   env=dict(repo.env, NO_COLOR="1", PATH=f"{failing}:{repo.env['PATH']}"))
    assert (stopped.returncode, stopped.stderr) == (3, "  ✗ git failed: stopped\n")

    for name in ("REQ-SYS-0001.toml", "REQ-SYS-0003.toml"):
        path = folder / name
        path.write_text(path.read_text().replace("The system shall", "The system shall quickly"))
    (folder / "REQ-SYS-0004.toml").write_text(
        (folder / "REQ-SYS-0002.toml").read_text().replace("REQ-SYS-0002", "REQ-SYS-0004"))

    again = run(vell, repo, "--json", "baseline", "1.0.0")
    if utc_today() != day:
        pytest.skip("the UTC date changed during the test, so every file was stamped again")
    assert again.returncode == 0, again.stderr
    assert json.loads(again.stdout)["stamped"] == [".vell/requirements/SYS/REQ-SYS-0002.toml"]
    assert [json.loads(line)["warning"]["message"] for line in again.stderr.splitlines()] == [
        "left .vell/requirements/SYS/REQ-SYS-0001.toml out of the stamp commit: it holds other "
        "uncommitted changes, so `vell/1.0.0` lacks its stamp",
        "left .vell/requirements/SYS/REQ-SYS-0004.toml out of the stamp commit: it is not "
        "committed, so `vell/1.0.0` lacks the whole file"]
    tagged = repo.git("show", "vell/1.0.0:.vell/requirements/SYS/REQ-SYS-0001.toml")
    assert "baselined_at" not in tagged
