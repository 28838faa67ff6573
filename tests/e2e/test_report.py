"""`vell report`: the Markdown specification of two repositories built here with git, compared
with golden documents byte for byte (the report date, which is today's, aside)."""

import datetime
import os
import pathlib
import re
import subprocess

import pytest

from support import plain_env

GOLDEN = pathlib.Path(__file__).resolve().parent.parent / "golden" / "report"
DATE_ROW = re.compile(rb"^\| \*\*Date\*\* \| (\d{4}-\d{2}-\d{2}) \|$", re.M)
TODAY = {datetime.date.today().isoformat()}

CONFIG = """schema_version = 1

[project]
name = "Lander | Demo"
description = \"\"\"The lander's
   flight software.\"\"\"
version = "1.2.0-rc.1"
mission_phase = "Phase B"
classification = "Internal"

[project.organization]
center = "North Center"
responsible_engineer = "R. Engineer"
cognizant_authority = "Never shown"

[identification]
prefix = "REQ"

[categories.SYS]
name = "System"
level = 1
is_root = true

[categories.SW]
name = "Software"
level = 2
description = \"\"\"Code that
runs on board.\"\"\"

[categories.HW]
name = "Hardware"
level = 2

[types]
allowed = ["Functional", "Performance"]

[verification]
methods = ["Test", "Inspection"]
levels = ["Unit", "System"]
phases = ["Development", "Release"]

[lifecycle]
states = ["Draft", "Approved", "Obsolete"]
default_state = "Draft"

[priority]
levels = ["High", "Medium", "Low"]

[criticality]
levels = ["High", "Low"]

[validation]
require_rationale = false
require_verification_method = true
forbid_orphans = false
forbid_circular_traces = true
allow_tbd = true
allow_tbr = true
"""

SYS_1 = '''id = "REQ-SYS-0001"
title = "Land | softly"
category = "SYS"
type = "Performance"
state = "Approved"
priority = "High"
criticality = "High"
tbd = true
tbr = true
statement = "  The lander shall touch down\\r\\nbelow 2 m/s.\\n\\n  Kept   as written\\rhere.\\r\\n\\n"
rationale = "Legs   break\\nabove it."
notes = ""
assumptions = ["Flat  ground", "Earth gravity"]

[trace]
satisfies = ["NEED-0001"]

[[parameters]]
name = "speed|max"
operator = "<="
value = 5
tolerance = 0.5

[[parameters]]
name = "mode"
operator = "=="
value = "soft"
unit = "m/s"

[verification]
method = "Test"
level = "System"
phase = "Release"
success_criteria = "Touch down   below the limit."

[[verification.activities]]
id = "VA-1"
name = "Drop test"
'''

SW_1 = '''id = "REQ-SW-0001"
title = "Throttle the engine"
category = "SW"
type = "Functional"
state = "Draft"
priority = "Medium"
statement = "The software shall throttle the engine."

[trace]
parents = ["REQ-SYS-0001"]

[verification]
method = "Test"
level = "Unit"
phase = "Development"
success_criteria = "Tracks the command."

[[verification.activities]]
id = "VA-2"
name = "Throttle unit test"
'''

SW_2 = '''id = "REQ-SW-0002"
title = "Report the fuel"
category = "SW"
type = "Functional"
state = "Retired"
priority = "Low"
statement = "The software shall report the fuel."

[trace]
parents = ["REQ-SYS-0001"]

[verification]
method = "Inspection"
level = "System"
phase = "Release"
success_criteria = "Reads right."

[[verification.activities]]
id = "VA-3"
name = "Fuel inspection"
status = "Failed"
executed_at = 2026-02-03
evidence = ["LOG | 12", "photo 4"]
expected_result = "Gauge   reads full"
'''

SW_3 = '''id = "REQ-SW-0003"
title = "Log the descent"
category = "SW"
type = "Functional"
state = "Approved"
priority = "Low"
statement = "The software shall log the descent."

[verification]
method = "Test"
level = "Unit"
phase = "Development"

[[verification.activities]]
id = "VA-4"
name = "Log test"
'''

OLD_1 = '''id = "REQ-OLD-0001"
title = "Legacy beacon"
category = "OLD"
type = "Functional"
state = "Draft"
priority = "Low"
statement = ""

[verification]
method = "Test"
level = "System"
phase = "Release"
'''

NEED_1 = '''id = "NEED-0001"
title = "Safe landing"
state = "Approved"
stakeholders = ["STK-0001", "STK-0002"]
statement = "The crew needs a safe landing."
'''

NEED_2 = '''id = "NEED-0002"
title = "Cheap | flight"
state = "Draft"
statement = "The agency needs a cheap flight."
'''

STK_1 = '''id = "STK-0001"
name = "Crew"
role = "Operator"
organization = "Flight | Ops"
'''

STK_2 = '''id = "STK-0002"
name = "Agency"
'''

TESTS = '''import vell


@vell.verifies("VA-1")
def test_drop():
    pass


@vell.verifies("VA-2")
def test_throttle():
    pass


@vell.verifies("VA-4")
def test_log():
    pass
'''

EVIDENCE = '''schema_version = 1

[[activity]]
id = "VA-1"
requirement = "REQ-SYS-0001"
requirement_hash = "{sys_hash}"
outcome = "passed"
tests = ["tests/test_lander.py::test_drop", "tests/test_lander.py::test a|b\\nc"]
commit = "0123456789abcdef0123456789abcdef01234567"

[[activity]]
id = "VA-4"
requirement = "REQ-SW-0003"
requirement_hash = "v1:older"
outcome = "passed"
tests = ["tests/test_lander.py::test_log"]

[[review]]
requirement = "REQ-SYS-0001"
requirement_hash = "{sys_hash}"
date = "2026-02-10"
note = "Checked   with the crew"
'''


def report_bytes(*args, cwd, env):
    """The report as printed, byte for byte (text mode would turn a lone CR into a LF)."""
    done = subprocess.run([os.environ["VELL_BIN"], *args, "report"], cwd=cwd, env=env,
                          capture_output=True)
    assert (done.returncode, done.stderr) == (0, b"")
    return done.stdout


def git_env(home, when="2026-01-15T10:00:00+00:00"):
    return {
        "HOME": str(home),
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "GIT_CONFIG_NOSYSTEM": "1",
        "GIT_AUTHOR_NAME": "Test",
        "GIT_AUTHOR_EMAIL": "test@example.com",
        "GIT_COMMITTER_NAME": "Test",
        "GIT_COMMITTER_EMAIL": "test@example.com",
        "GIT_AUTHOR_DATE": when,
        "GIT_COMMITTER_DATE": when,
        "NO_COLOR": "1",
    }


def git(root, env, *args):
    subprocess.run(["git", "-C", str(root), *args], env=env, check=True, capture_output=True)


def write(root, files):
    for rel, text in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text.encode("utf-8"))


def project(vell, root, env):
    """The lander project under root: items, a test file, hashes and recorded evidence."""
    write(root, {
        ".vell/config.toml": CONFIG,
        ".vell/requirements/SYS/REQ-SYS-0001.toml": SYS_1,
        ".vell/requirements/SW/REQ-SW-0001.toml": SW_1,
        ".vell/requirements/SW/REQ-SW-0002.toml": SW_2,
        ".vell/requirements/SW/REQ-SW-0003.toml": SW_3,
        ".vell/requirements/REQ-OLD-0001.toml": OLD_1,
        ".vell/needs/NEED-0001.toml": NEED_1,
        ".vell/needs/NEED-0002.toml": NEED_2,
        ".vell/stakeholders/STK-0001.toml": STK_1,
        ".vell/stakeholders/STK-0002.toml": STK_2,
        "tests/test_lander.py": TESTS,
    })
    assert vell("--repo-root", str(root), "rehash", "--all", env=env).returncode == 0
    sys_text = (root / ".vell/requirements/SYS/REQ-SYS-0001.toml").read_text()
    sys_hash = re.search(r'^content_hash = "([^"]+)"', sys_text, re.M).group(1)
    write(root, {".vell/evidence.toml": EVIDENCE.format(sys_hash=sys_hash)})


def normalised(document):
    """The document with its date row fixed; the date must be today's local date (read before
    and after the run, in case midnight passed in between)."""
    found = DATE_ROW.search(document)
    assert found, "no date row"
    assert found.group(1).decode() in TODAY
    return DATE_ROW.sub(b"| **Date** | 2000-01-01 |", document, count=1)


def check_golden(name, document):
    TODAY.add(datetime.date.today().isoformat())
    path = GOLDEN / name
    if os.environ.get("VELL_UPDATE_GOLDEN"):
        path.write_bytes(normalised(document))
    assert normalised(document) == path.read_bytes()


@pytest.fixture
def small(vell, tmp_path):
    home = tmp_path / "home"
    home.mkdir()
    root = tmp_path / "lander"
    env = git_env(home)
    git(tmp_path, env, "init", "-q", str(root))
    project(vell, root, env)
    git(root, env, "add", "-A")
    git(root, env, "commit", "-q", "-m", "Lander requirements")
    return root, env


def test_small_repository_document(vell, small):
    root, env = small
    document = report_bytes(cwd=root, env=env)
    assert document.endswith(b" |\n") and not document.endswith(b"\n\n")
    check_golden("small.md", document)


def test_output_file_holds_the_same_bytes(vell, small):
    root, env = small
    printed = report_bytes(cwd=root, env=env)
    done = vell("report", "-o", "spec.md", cwd=root, env=env)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == "  ✓ Report written\n     └─ " + f"{'output':<20}" + "spec.md\n"
    assert (root / "spec.md").read_bytes() == printed
    # An existing longer file is cut to the new text.
    (root / "spec.md").write_text("old text that is longer than nothing\n" * 5000)
    assert vell("report", "--output", "spec.md", cwd=root, env=env).returncode == 0
    assert (root / "spec.md").read_bytes() == printed


def test_output_into_a_missing_directory_fails(vell, small):
    root, env = small
    done = vell("report", "-o", "missing/spec.md", cwd=root, env=env)
    assert done.returncode == 3
    assert done.stdout == ""
    assert "No such file or directory" in done.stderr
    assert not (root / "missing").exists()


def test_json_is_refused_before_anything_is_read(vell, tmp_path):
    done = vell("--json", "report", cwd=tmp_path, env=plain_env())
    assert done.returncode == 2
    assert done.stdout == ""
    assert done.stderr == ('{"error":{"kind":"usage","message":'
                           '"`vell report` does not support --json"}}\n')


def test_baseline_and_changes_since(vell, tmp_path):
    """The project lies one folder below the top of the work tree; git reports paths from the
    top, and only requirement and need files count."""
    home = tmp_path / "home"
    home.mkdir()
    top = tmp_path / "work"
    env = git_env(home)
    git(tmp_path, env, "init", "-q", str(top))
    root = top / "project"
    project(vell, root, env)
    git(top, env, "add", "-A")
    git(top, env, "commit", "-q", "-m", "First draft")
    git(top, env, "tag", "-a", "vell/0.9.0", "-m", "Baseline 0.9.0")
    later = git_env(home, "2026-03-01T23:30:00-02:00")
    sw = root / ".vell/requirements/SW/REQ-SW-0001.toml"
    sw.write_text(sw.read_text().replace("Throttle the engine", "Throttle the main engine"))
    git(top, later, "commit", "-q", "-a", "-m", "Rename")
    git(top, later, "tag", "-a", "vell/1.0.0", "-m", "Baseline 1.0.0")
    # A plain tag on the first commit carries that commit's time, so it is not the newest.
    git(top, later, "tag", "vell/zz-plain", "HEAD~1")

    # Since the baseline: one requirement edited, one need added; the stakeholder edit, the
    # sibling folder and the other files do not count.
    sys_file = root / ".vell/requirements/SYS/REQ-SYS-0001.toml"
    sys_file.write_text(sys_file.read_text().replace("Drop test", "Drop  test"))
    write(root, {
        ".vell/needs/NEED-0003.toml": NEED_2.replace("NEED-0002", "NEED-0003"),
        ".vell/requirements-old/notes.txt": "old\n",
        "README.md": "outside\n",
    })
    stk = root / ".vell/stakeholders/STK-0002.toml"
    stk.write_text(stk.read_text() + 'role = "Funding"\n')

    check_golden("baseline.md", report_bytes("--repo-root", "project", cwd=top, env=env))


def test_outside_git_there_is_no_commit_or_baseline(vell, tmp_path):
    home = tmp_path / "home"
    home.mkdir()
    root = tmp_path / "plain"
    env = git_env(home)
    env["GIT_CEILING_DIRECTORIES"] = str(tmp_path)
    project(vell, root, env)
    done = vell("report", cwd=root, env=env)
    assert (done.returncode, done.stderr) == (0, "")
    assert "**Commit**" not in done.stdout and "**Baseline**" not in done.stdout
