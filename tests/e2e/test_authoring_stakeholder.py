"""`vell add-stakeholder`: numbered stakeholder files, created exclusively."""

import json

import pytest

from support import authoring_repo


@pytest.fixture
def repo(tmp_path):
    return authoring_repo(tmp_path, "requirements")


def test_two_stakeholders_get_consecutive_numbers(vell, repo):
    first = vell("add-stakeholder", "--name", "Operations", "--role", "Operator", cwd=repo)
    assert first.returncode == 0, first.stderr
    assert first.stdout == (
        "  ✓ Stakeholder created\n"
        "     └─ id                  STK-0001\n"
        "     └─ file                .vell/stakeholders/STK-0001.toml\n")
    assert (repo / ".vell/stakeholders/STK-0001.toml").read_text() == (
        'id = "STK-0001"\nname = "Operations"\nrole = "Operator"\n')

    second = vell("--json", "add-stakeholder", "--name", "Safety board",
                  "--organization", "ACME", cwd=repo)
    assert second.returncode == 0, second.stderr
    created = json.loads(second.stdout)
    assert created["id"] == "STK-0002"
    assert created["path"] == ".vell/stakeholders/STK-0002.toml"
    assert created["item"]["organization"] == "ACME"
    assert (repo / ".vell/stakeholders/STK-0002.toml").is_file()


def test_dry_run_writes_nothing(vell, repo):
    result = vell("add-stakeholder", "--name", "Operations", "--dry-run", cwd=repo)
    assert result.returncode == 0, result.stderr
    assert result.stdout == (
        "# would create .vell/stakeholders/STK-0001.toml\n"
        'id = "STK-0001"\nname = "Operations"\n\n')
    assert not (repo / ".vell/stakeholders").exists()


def test_an_existing_file_is_not_overwritten(vell, repo):
    assert vell("add-stakeholder", "--name", "Operations", cwd=repo).returncode == 0
    path = repo / ".vell/stakeholders/STK-0001.toml"
    before = path.read_bytes()
    result = vell("add-stakeholder", "--id", "STK-0001", "--name", "Other", cwd=repo)
    assert result.returncode == 3
    assert "io error on ./.vell/stakeholders/STK-0001.toml: File exists" in result.stderr
    assert path.read_bytes() == before


@pytest.mark.parametrize("bad_id", ["../STK-0001", "a/b", "..", ""])
def test_an_id_that_is_not_one_file_name_is_refused(vell, repo, bad_id):
    result = vell("--json", "add-stakeholder", "--id", bad_id, "--name", "X", cwd=repo)
    assert result.returncode == 2
    assert json.loads(result.stderr)["error"]["kind"] == "usage"
    assert not (repo / ".vell/stakeholders").exists()
    assert sorted(p.name for p in (repo / ".vell").iterdir()) == ["config.toml", "requirements"]
