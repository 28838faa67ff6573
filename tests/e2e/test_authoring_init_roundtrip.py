"""What `init` writes is a repository the other commands can load and extend."""

import json

import pytest

from support import plain_env


def run_json(vell, root, *args):
    result = vell("--repo-root", str(root), "--json", *args, cwd=root, env=plain_env())
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


# (init options, package.json text or None, first new stakeholder and need numbers)
CASES = [
    pytest.param([], None, "0001", id="plain"),
    pytest.param(["--example"], None, "0002", id="example"),
    # Quotes, a backslash and a control character in the written values must not stop
    # the configuration from loading afterwards.
    pytest.param(
        ["--example", "--requirements-dir", 'reqs/"q" \\dir'],
        '{"name": "odd \\"q\\" \\\\ \\u0001 name"}',
        "0002",
        id="escaped-values",
    ),
]


@pytest.mark.parametrize("init_args, package_json, first", CASES)
def test_authoring_commands_work_after_init(vell, tmp_path, init_args, package_json, first):
    root = tmp_path / "fresh"
    root.mkdir()
    if package_json is not None:
        (root / "package.json").write_text(package_json, encoding="utf-8")
    run_json(vell, root, "init", *init_args)

    stakeholder = run_json(vell, root, "add-stakeholder", "--name", "Ann")
    assert stakeholder["id"] == f"STK-{first}"
    need = run_json(
        vell, root, "add-need", "--title", "Go", "--statement", "Users need to go.",
        "--stakeholders", stakeholder["id"],
    )
    assert need["id"] == f"NEED-{first}"

    base = ["add", "--category", "SYS", "--type", "Functional", "--title", "Go",
            "--statement", "The system shall go."]
    one = run_json(vell, root, *base, "--satisfies", need["id"])
    assert one["id"] == "REQ-SYS-0001"
    assert (root / one["path"]).is_file()
    # The second number and the parent check both come from loading the set again.
    two = run_json(vell, root, *base, "--parent", one["id"], "--activity", "Go test")
    assert two["id"] == "REQ-SYS-0002"
    assert two["item"]["trace"]["parents"] == ["REQ-SYS-0001"]
    assert two["item"]["verification"]["activities"][0]["id"] == "VA-SYS-0002-01"

    activity = vell("--repo-root", str(root), "add-activity", "REQ-SYS-0001", "--name", "Smoke",
                    cwd=root, env=plain_env())
    assert activity.returncode == 0, activity.stderr
    rehash = vell("--repo-root", str(root), "rehash", "--dry-run", cwd=root, env=plain_env())
    assert rehash.returncode == 0, rehash.stderr
