"""`vell add-activity`: an activity appended to an existing requirement file in place."""

import json

import pytest

from support import authoring_repo

# Comments and layout that the in-place edit must keep.
REQUIREMENT = """# Boot behaviour, agreed with operations.
id = "REQ-SYS-0001"
title = "Boot time"
category = "SYS"
type = "Functional"
state = "Draft"
priority = "Medium"
statement = "The system shall boot within 30 seconds."

[verification]
method = "Test"   # timing on the reference board
level = "System"
phase = "Development"

[[verification.activities]]
id = "VA-SYS-0001-01"
name = "Cold boot"

[[verification.activities]]
id = "VA-SYS-0001-02"
name = "Warm boot"
"""

OTHER = """id = "REQ-SYS-0002"
title = "Shutdown"
category = "SYS"
type = "Functional"
state = "Draft"
priority = "Medium"
statement = "The system shall shut down within 5 seconds."

[verification]
method = "Test"
level = "System"
phase = "Development"

[[verification.activities]]
id = "VA-SYS-0001-03"
name = "Borrowed number"
"""

REL = ".vell/requirements/SYS/REQ-SYS-0001.toml"


@pytest.fixture
def repo(tmp_path):
    return authoring_repo(tmp_path, "requirements/SYS", files={
        "requirements/SYS/REQ-SYS-0001.toml": REQUIREMENT,
        "requirements/SYS/REQ-SYS-0002.toml": OTHER,
    })


def test_dry_run_prints_the_activity_and_leaves_the_file_byte_identical(vell, repo):
    before = (repo / REL).read_bytes()
    result = vell("add-activity", "REQ-SYS-0001", "--name", "Power loss", "--dry-run", cwd=repo)
    assert result.returncode == 0, result.stderr
    # 03 is taken by another requirement, so the next free number is 04.
    assert result.stdout == (
        "# would add to " + REL + "\n" + 'id = "VA-SYS-0001-04"\nname = "Power loss"\n' + "\n")
    assert (repo / REL).read_bytes() == before


def test_add_appends_a_block_and_keeps_the_rest_of_the_file(vell, repo):
    result = vell("--json", "add-activity", "REQ-SYS-0001", "--name", "Power loss", cwd=repo)
    assert result.returncode == 0, result.stderr
    created = json.loads(result.stdout)
    assert created["id"] == "VA-SYS-0001-04"
    assert created["path"] == REL
    assert created["dry_run"] is False
    assert created["item"]["id"] == "VA-SYS-0001-04"
    assert created["item"]["name"] == "Power loss"
    after = (repo / REL).read_text()
    assert after.startswith(REQUIREMENT)
    assert after[len(REQUIREMENT):] == (
        '\n[[verification.activities]]\nid = "VA-SYS-0001-04"\nname = "Power loss"\n')


def test_text_report_and_explicit_id(vell, repo):
    result = vell("add-activity", "REQ-SYS-0002", "--name", "Fast", "--id", "VA-ANY", cwd=repo)
    assert result.returncode == 0, result.stderr
    assert result.stdout == (
        "  ✓ Activity added\n"
        "     └─ id                  VA-ANY\n"
        "     └─ file                .vell/requirements/SYS/REQ-SYS-0002.toml\n")


@pytest.mark.parametrize(
    "args, message",
    [
        (["REQ-SYS-0009", "--name", "x"], "no requirement with ID `REQ-SYS-0009`"),
        (["REQ-SYS-0002", "--name", "x", "--id", "VA-SYS-0001-02"],
         "activity ID `VA-SYS-0001-02` is already in use"),
    ],
)
def test_usage_errors_leave_files_alone(vell, repo, args, message):
    before = (repo / REL).read_bytes()
    result = vell("--json", "add-activity", *args, cwd=repo)
    assert result.returncode == 2
    assert json.loads(result.stderr) == {"error": {"kind": "usage", "message": message}}
    assert (repo / REL).read_bytes() == before
