"""`vell explain`: the rule table, one rule with its fix, and unknown codes; no repository read."""

import json

import pytest

from support import plain_env

RULE_KEYS = ["code", "severity", "summary", "fix"]


def test_lists_every_rule_in_table_order(vell, tmp_path):
    done = vell("explain", cwd=tmp_path, env=plain_env())
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert len(lines) == 34
    assert lines[0] == "  VL001  error    requirement ID does not match the ID pattern"
    assert lines[-1] == "  VL102  error    file name does not match the ID it contains"
    assert [line[2:7] for line in lines[:3]] == ["VL001", "VL002", "VL003"]
    assert done.stderr == ""


@pytest.mark.parametrize("typed", ["VL021", "vl021", "Vl021"])
def test_one_rule_with_its_fix(vell, tmp_path, typed):
    done = vell("explain", typed, cwd=tmp_path, env=plain_env())
    assert done.returncode == 0, done.stderr
    assert done.stdout == "  VL021  warning  content hash is stale\n\n  Fix: Run `vell rehash`.\n"


def test_severity_padding_lies_inside_its_colour(vell, tmp_path, vell_env):
    done = vell("explain", "VL021", cwd=tmp_path, env={**vell_env, "CLICOLOR_FORCE": "1"})
    assert done.stdout.splitlines()[0] == (
        "  \x1b[1mVL021\x1b[0m  \x1b[33mwarning \x1b[0m content hash is stale"
    )


def test_json_forms(vell, tmp_path):
    listed = vell("--json", "explain", cwd=tmp_path)
    assert listed.returncode == 0, listed.stderr
    rules = json.loads(listed.stdout)
    assert len(rules) == 34
    assert [rules[0]["code"], rules[-1]["code"]] == ["VL001", "VL102"]
    assert all(list(rule) == RULE_KEYS for rule in rules)

    one = vell("explain", "vl018", "--json", cwd=tmp_path)
    assert one.returncode == 0, one.stderr
    assert one.stdout.endswith("}\n")
    assert json.loads(one.stdout) == next(rule for rule in rules if rule["code"] == "VL018")
    assert json.loads(one.stdout)["severity"] == "warning"


@pytest.mark.parametrize("typed, shown", [
    ("nope", "NOPE"),
    ("", ""),
    ("VL1", "VL1"),
    (" VL001", " VL001"),
    ("VL001x", "VL001X"),
    ("vl1000", "VL1000"),
])
def test_unknown_code_is_a_usage_error(vell, tmp_path, typed, shown):
    message = f"unknown rule `{shown}`; run `vell explain` to list rules"
    text = vell("explain", typed, cwd=tmp_path, env=plain_env())
    assert (text.returncode, text.stdout) == (2, "")
    assert text.stderr == f"  ✗ {message}\n"

    as_json = vell("--json", "explain", typed, cwd=tmp_path)
    assert (as_json.returncode, as_json.stdout) == (2, "")
    assert json.loads(as_json.stderr) == {"error": {"kind": "usage", "message": message}}
