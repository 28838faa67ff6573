"""Command-line behaviours seen only through a command's result: list options and colour on
standard output."""

import json

ESC = "\x1b["


def initialised(vell, vell_env, tmp_path):
    root = tmp_path / "repo"
    root.mkdir()
    result = vell("--repo-root", str(root), "init", cwd=root, env=vell_env)
    assert result.returncode == 0, result.stderr
    return root


def test_comma_lists_and_repeats_join_while_activity_names_keep_their_commas(vell, vell_env, tmp_path):
    root = initialised(vell, vell_env, tmp_path)
    base = ["--repo-root", str(root), "add", "--category", "SYS", "--type", "Functional",
            "--title", "T", "--statement", "The system shall go."]
    for _ in range(3):
        assert vell(*base, cwd=root).returncode == 0
    result = vell(*base, "--json", "--dry-run", "--parent", "REQ-SYS-0001,REQ-SYS-0002",
                  "--parent", "REQ-SYS-0003", "--activity", "a,b", cwd=root)
    assert result.returncode == 0, result.stderr
    item = json.loads(result.stdout)["item"]
    assert item["trace"]["parents"] == ["REQ-SYS-0001", "REQ-SYS-0002", "REQ-SYS-0003"]
    assert [a["name"] for a in item["verification"]["activities"]] == ["a,b"]


def test_clicolor_force_styles_standard_output_and_no_color_wins(vell, vell_env, tmp_path):
    root = initialised(vell, vell_env, tmp_path)
    args = ["--repo-root", str(root), "add-stakeholder", "--name", "Ann"]
    forced = vell(*args, cwd=root, env={**vell_env, "CLICOLOR_FORCE": "1"})
    assert forced.returncode == 0, forced.stderr
    assert forced.stdout.startswith(f"  {ESC}1;32m✓{ESC}0m {ESC}1m")
    plain = vell(*args, cwd=root, env={**vell_env, "CLICOLOR_FORCE": "1", "NO_COLOR": "1"})
    assert plain.returncode == 0, plain.stderr
    assert ESC not in plain.stdout and ESC not in plain.stderr
    assert plain.stdout.startswith("  ✓ ")
