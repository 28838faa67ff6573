"""The README's "Getting started" section, run as a new user would type it.

The section's sh blocks are run in order, one command at a time, in a fresh git repository
that already has a commit (the project's own history), with `vell` and Debian's `python3`
first on PATH and the package from the build tree importable. Each python block is first
written to the file its first line names; the blocks in other languages show the comment
form and are checked with `vell scan`.
"""

import json
import os
import re
import subprocess
from pathlib import Path

import pytest

README = Path(__file__).resolve().parents[2] / "README.md"
HEADING = "## Getting started"
# Where the annotation examples in other languages go for the scan.
EXAMPLE_FILES = {"cpp": "examples/greeting_test.cpp", "js": "examples/greeting.test.js"}
COVERAGE_SUMMARY = re.compile(r"Verified (\d+)\s.*\((\d+) total\)")


def section(text):
    start = text.index(HEADING + "\n")
    rest = text[start + len(HEADING) + 1 :]
    end = re.search(r"^## ", rest, re.MULTILINE)
    return rest[: end.start()] if end else rest


def fenced_blocks(text):
    """(language, body) of every fenced block, in order."""
    return re.findall(r"^```(\w*)\n(.*?)^```\s*$", text, re.MULTILINE | re.DOTALL)


def commands(script):
    """The commands of an sh block: continued lines joined, blank and comment lines left out."""
    result, pending = [], ""
    for line in script.splitlines():
        if line.endswith("\\"):
            pending += line[:-1]
            continue
        line, pending = pending + line, ""
        if line.strip() and not line.lstrip().startswith("#"):
            result.append(line.strip())
    assert not pending, "an sh block ends with a continued line"
    return result


def steps(readme_text):
    """("run", command) and ("file", path, text) in the order the section gives them, and the
    annotation examples as {language: text}."""
    ordered, examples = [], {}
    for language, body in fenced_blocks(section(readme_text)):
        if language == "sh":
            ordered += [("run", command) for command in commands(body)]
        elif language == "python":
            first = body.splitlines()[0]
            assert first.startswith("# "), f"a python block names its file first: {first!r}"
            ordered.append(("file", first[2:].strip(), body))
        else:
            assert language in EXAMPLE_FILES, f"no place for a {language!r} example"
            examples[language] = body
    return ordered, examples


@pytest.fixture
def user_env(tmp_path):
    """PATH with the built `vell` and Debian's `python3` first, the package importable, a
    home of its own and a git identity."""
    binary = os.environ.get("VELL_BIN")
    package = os.environ.get("VELL_PYTHONPATH")
    if not binary or not package:
        pytest.fail("VELL_BIN and VELL_PYTHONPATH are not set; run the tests through ctest")
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "vell").symlink_to(binary)
    (bin_dir / "python3").symlink_to("/usr/bin/python3")
    home = tmp_path / "home"
    home.mkdir()
    return {
        "PATH": f"{bin_dir}:/usr/bin:/bin",
        "HOME": str(home),
        "LANG": "C.UTF-8",
        "NO_COLOR": "1",
        "PYTHONPATH": package,
        "PYTHONDONTWRITEBYTECODE": "1",
        "GIT_CONFIG_NOSYSTEM": "1",
        "GIT_AUTHOR_NAME": "New User",
        "GIT_AUTHOR_EMAIL": "new.user@example.com",
        "GIT_COMMITTER_NAME": "New User",
        "GIT_COMMITTER_EMAIL": "new.user@example.com",
    }


def run(command, cwd, env):
    return subprocess.run(
        ["bash", "-c", command], cwd=cwd, env=env, capture_output=True, text=True, timeout=300
    )


def test_getting_started_ends_with_every_requirement_verified(tmp_path, user_env):
    ordered, examples = steps(README.read_text(encoding="utf-8"))
    assert [s for s in ordered if s[0] == "run"], "the section has no commands"
    project = tmp_path / "greeter"
    project.mkdir()
    for setup in ("git init -q", "git commit -q --allow-empty -m 'The project so far'"):
        assert run(setup, project, user_env).returncode == 0

    coverage_output = None
    for step in ordered:
        if step[0] == "file":
            _, path, text = step
            (project / path).parent.mkdir(parents=True, exist_ok=True)
            (project / path).write_text(text, encoding="utf-8")
            continue
        command = step[1]
        done = run(command, project, user_env)
        assert done.returncode == 0, f"{command}\n{done.stdout}\n{done.stderr}"
        if command.startswith("vell coverage"):
            coverage_output = done.stdout

    assert coverage_output is not None, "the section never runs `vell coverage`"
    summary = COVERAGE_SUMMARY.search(coverage_output)
    assert summary, coverage_output
    verified, total = int(summary.group(1)), int(summary.group(2))
    assert verified == total > 0, coverage_output

    report = json.loads(run("vell --json coverage", project, user_env).stdout)
    statuses = {r["id"]: r["status"] for r in report["requirements"]}
    written = {p.stem for p in (project / ".vell" / "requirements").rglob("*.toml")}
    assert set(statuses) == written
    assert set(statuses.values()) == {"verified"}

    # The section's commit holds the evidence, so the next clone starts verified.
    tracked = run("git ls-files .vell", project, user_env).stdout.split()
    assert ".vell/evidence.toml" in tracked

    # The comment form shown for other languages attaches to the test below it.
    assert set(examples) == set(EXAMPLE_FILES)
    for language, text in examples.items():
        path = project / EXAMPLE_FILES[language]
        path.parent.mkdir(exist_ok=True)
        path.write_text(text, encoding="utf-8")
    scan = json.loads(run("vell --json scan", project, user_env).stdout)
    for language, rel in EXAMPLE_FILES.items():
        links = [link for link in scan["links"] if link["path"] == rel]
        assert links, f"no annotation found in the {language} example"
        assert all(link.get("test_name") for link in links), links
