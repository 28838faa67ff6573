"""What the pre-commit hook's lint judges: the versions of the item files the commit records,
not the work tree's drafts. Every case ends in a real `git commit` through the installed hook,
checked against what git recorded."""

import json
import shutil

import pytest

from support import verifies_tests, write_files
from test_authoring_hook_commits import (  # noqa: F401 (env is a fixture)
    REQ1, REQ2, break_file, commit, committed, edit, env, git, head_count, project, repository,
    requirement, stale_in_commit, vell)

SYS = ".vell/requirements/SYS"


def hooked(tmp_path, env, folder=""):
    """A committed project with the hook installed, at the top or in `folder` below it."""
    top = repository(tmp_path, env)
    root = top / folder if folder else top
    root.mkdir(exist_ok=True)
    project(root, env, count=2)
    args = ["--repo-root", folder] if folder else []
    assert vell(top, env, *args, "install-hook").returncode == 0
    git(top, env, "add", "-A")
    assert commit(top, env).returncode == 0
    return top, root


def tracked(top, env):
    return git(top, env, "ls-tree", "-r", "--name-only", "HEAD").stdout.split()


# --- Staged versions stop the commit whatever the work tree holds -------------------------------


def staged_unparsable_new_file(top, env):
    """Staged, then removed from the work tree: the index alone holds it."""
    path = top / SYS / "REQ-SYS-0009.toml"
    break_file(path)
    git(top, env, "add", "-A")
    path.unlink()
    return "REQ-SYS-0009.toml", "VL100"


def staged_unparsable_edit(top, env):
    """A broken edit staged, then the work tree's file put back as HEAD has it."""
    path = top / REQ2
    good = path.read_text()
    path.write_text(good.replace('title = "Boot time"', 'title = "Boot time'))
    git(top, env, "add", REQ2)
    path.write_text(good)
    return "REQ-SYS-0002.toml", "VL100"


def staged_duplicate_id(top, env):
    """A file claiming REQ1's id, staged, then removed from the work tree."""
    copy = top / SYS / "old" / "REQ-SYS-0001.toml"
    copy.parent.mkdir()
    shutil.copy(top / REQ1, copy)
    git(top, env, "add", "-A")
    shutil.rmtree(copy.parent)
    return "old/REQ-SYS-0001.toml", "VL101"


def staged_bytes_not_utf8(top, env):
    """A stakeholder staged with a byte that is no UTF-8, then fixed in the work tree."""
    path = top / ".vell" / "stakeholders" / "STK-0001.toml"
    text = 'id = "STK-0001"\nname = "Caf\u00e9 Owner"\nrole = "Operator"\n'
    path.write_bytes(text.replace("\u00e9", "\udce9").encode("utf-8", "surrogateescape"))
    git(top, env, "add", "-A")
    path.write_text(text)
    return "STK-0001.toml", "VL100"


@pytest.mark.parametrize("staged", [staged_unparsable_new_file, staged_unparsable_edit,
                                    staged_duplicate_id, staged_bytes_not_utf8])
def test_a_staged_fault_stops_the_commit_with_a_clean_work_tree(tmp_path, env, staged):
    top, _ = hooked(tmp_path, env)
    (top / "notes.txt").write_text("notes\n")
    git(top, env, "add", "notes.txt")
    file, code = staged(top, env)
    assert vell(top, env, "lint").returncode == 0  # the work tree alone is clean

    before = (head_count(top, env), tracked(top, env))
    stopped = commit(top, env)
    assert stopped.returncode == 1, stopped.stdout + stopped.stderr
    output = stopped.stdout + stopped.stderr
    assert code in output and file in output
    assert (head_count(top, env), tracked(top, env)) == before

    # What lint says under the hook, it says in JSON too, about the staged file.
    hook_env = dict(env, GIT_INDEX_FILE=str(top / ".git" / "index"))
    report = json.loads(vell(top, hook_env, "--json", "lint").stdout)
    assert [finding["code"] for finding in report["diagnostics"]] == [code]
    assert report["diagnostics"][0]["location"]["path"].endswith(file)


def test_drafts_in_the_work_tree_stop_no_clean_commit(tmp_path, env):
    top, _ = hooked(tmp_path, env)
    before = committed(top, env, REQ2)
    break_file(top / SYS / "REQ-SYS-0009.toml")  # untracked
    edit(top / REQ2, 'title = "Boot time"', 'title = "Boot time')  # tracked, unstaged
    # A draft requirement and the draft test that names its activity, neither staged: the
    # annotation is judged with the work tree's items, as the work tree holds both.
    (top / SYS / "REQ-SYS-0003.toml").write_text(requirement(3, 33))
    write_files(top, {"tests/test_boot.py": verifies_tests(("VA-SYS-0003-01", "test_boot", "pass"))})
    (top / "notes.txt").write_text("notes\n")
    git(top, env, "add", "notes.txt")
    assert vell(top, env, "lint").returncode == 1  # the drafts are the work tree's findings

    done = commit(top, env)
    assert done.returncode == 0, done.stdout + done.stderr
    assert head_count(top, env) == 2
    assert committed(top, env, "notes.txt") == "notes\n"
    assert committed(top, env, REQ2) == before
    assert {f"{SYS}/REQ-SYS-0009.toml", f"{SYS}/REQ-SYS-0003.toml", "tests/test_boot.py"}.isdisjoint(
        tracked(top, env))

    # A commit of named paths records only them; `commit -a` records the tracked draft too.
    (top / "notes.txt").write_text("more notes\n")
    named = commit(top, env, "--", "notes.txt")
    assert named.returncode == 0, named.stdout + named.stderr
    assert (head_count(top, env), committed(top, env, REQ2)) == (3, before)
    (top / "notes.txt").write_text("even more notes\n")
    everything = commit(top, env, "-a")
    assert everything.returncode == 1
    assert "REQ-SYS-0002.toml" in everything.stdout + everything.stderr
    assert head_count(top, env) == 3

    # Staged, the broken draft stops the commit.
    git(top, env, "add", f"{SYS}/REQ-SYS-0009.toml")
    stopped = commit(top, env, "--", f"{SYS}/REQ-SYS-0009.toml")
    assert stopped.returncode == 1 and "REQ-SYS-0009.toml" in stopped.stdout + stopped.stderr
    assert head_count(top, env) == 3


def test_lint_of_a_staged_work_tree_reports_as_outside_a_commit(tmp_path, env):
    """Every file staged as the work tree holds it: the same findings, in the same order, at the
    same lines. The twin of REQ1 lies in a folder git lists before REQ1's, the walk after it."""
    top, _ = hooked(tmp_path, env)
    twin = top / ".vell" / "requirements" / "SYS.old" / "REQ-SYS-0001.toml"
    twin.parent.mkdir()
    shutil.copy(top / REQ1, twin)
    deep = top / SYS / "deep" / "er"
    deep.mkdir(parents=True)
    (deep / "REQ-SYS-0004.toml").write_text(requirement(5, 35))  # named after another id, stale
    write_files(top, {
        ".vell/stakeholders/STK-0001.toml": 'id = "STK-0001"\nname = "Owner"\nrole = "Operator"\n',
        ".vell/needs/NEED-0001.toml": 'id = "NEED-0001"\ntitle = "Wait"\nstate = "Draft"\n'
                                      'stakeholders = ["STK-0001"]\nstatement = "Operators shall '
                                      'wait."\nrationale = "R."\n'})
    git(top, env, "add", "-A")

    outside = vell(top, env, "--json", "lint")
    inside = vell(top, dict(env, GIT_INDEX_FILE=str(top / ".git" / "index")), "--json", "lint")
    assert inside.stdout == outside.stdout
    report = json.loads(inside.stdout)
    assert report["checked"] == 5
    assert {"VL021", "VL101", "VL102"} <= {finding["code"] for finding in report["diagnostics"]}
    twin_finding = next(f for f in report["diagnostics"] if f["code"] == "VL101")
    assert twin_finding["location"]["path"].endswith("SYS.old/REQ-SYS-0001.toml")
    assert twin_finding["location"]["line"] == 1


# --- The advice names files as git does and says what rehash cannot reach ----------------------


@pytest.mark.parametrize("folder", ["", "svc"], ids=["at the top", "below the top"])
def test_the_advice_names_files_from_the_top_and_what_rehash_cannot_reach(tmp_path, env, folder):
    top, root = hooked(tmp_path, env, folder)
    prefix = folder + "/" if folder else ""

    # Both edited and staged with stale hashes; REQ2 then edited further in the work tree, so
    # the staged version is one the work tree does not hold.
    edit(root / REQ1, "31 seconds", "20 seconds")
    edit(root / REQ2, "32 seconds", "22 seconds")
    git(top, env, "add", "-A")
    edit(root / REQ2, "22 seconds", "25 seconds")
    stopped = commit(top, env)
    assert stopped.returncode == 1
    assert (stale_in_commit(prefix + REQ1) + "; and in " + prefix + REQ2 + ", staged in a version "
            "the work tree does not hold, which `vell rehash` cannot reach: fix and stage it"
            ) in stopped.stderr
    assert head_count(top, env) == 1

    # The index alone holds REQ1 once the work tree's file is gone.
    (root / REQ1).unlink()
    git(top, env, "add", prefix + REQ2)
    alone = commit(top, env)
    assert alone.returncode == 1
    assert ("this commit would record stale content hashes in " + prefix + REQ1 +
            ", staged in a version the work tree does not hold, which `vell rehash` cannot "
            "reach: fix and stage it") in alone.stderr
    assert head_count(top, env) == 1

    # Fixed and staged, it commits.
    git(top, env, "checkout", "--", prefix + REQ1)
    assert vell(top, env, "--repo-root", str(root), "rehash").returncode == 0
    git(top, env, "add", "-A")
    done = commit(top, env)
    assert done.returncode == 0, done.stdout + done.stderr
    assert committed(top, env, prefix + REQ1) == (root / REQ1).read_text()
