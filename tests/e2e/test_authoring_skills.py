import json
import os
import pathlib

import pytest

from support import plain_env

GOLDEN = pathlib.Path(__file__).resolve().parent.parent / "golden" / "authoring"
SKILLS = ["vell-requirements", "vell-verification", "to-requirements", "requirements-review"]
FILES = [f"{s}/{f}" for s in SKILLS for f in ("SKILL.md", "agents/openai.yaml")]
BEGIN = "<!-- BEGIN vell (managed by `vell skills install`) -->"
END = "<!-- END vell -->"
NO_INSTRUCTIONS = (
    "\n  No AGENTS.md or CLAUDE.md found. Point your agents at the skills with "
    "`vell skills install --instructions AGENTS.md`.\n"
)


def snapshot(root):
    """Every path under root with its kind, link text or bytes."""
    result = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            p = pathlib.Path(dirpath) / name
            rel = str(p.relative_to(root))
            if p.is_symlink():
                result[rel] = ("link", os.readlink(p))
            elif p.is_dir():
                result[rel] = ("dir", None)
            else:
                result[rel] = ("file", p.read_bytes(), p.stat().st_mtime_ns)
    return result


def install(vell, root, *args):
    return vell("--repo-root", str(root), "skills", "install", *args, env=plain_env())


def test_list_text_and_json(vell):
    text = vell("skills", "list", env=plain_env())
    assert text.returncode == 0, text.stderr
    assert text.stdout == (GOLDEN / "skills_list.txt").read_text()

    result = vell("skills", "list", "--json")
    assert result.returncode == 0
    skills = json.loads(result.stdout)
    assert [s["name"] for s in skills] == SKILLS
    assert [s["user_invoked"] for s in skills] == [False, False, True, True]
    assert all(list(s) == ["name", "description", "user_invoked"] for s in skills)
    assert all(s["description"] and not s["description"].startswith('"') for s in skills)


def test_default_install_gives_files_manifest_and_links(vell, tmp_path):
    result = install(vell, tmp_path, "--json")
    assert result.returncode == 0, result.stderr
    report = json.loads(result.stdout)
    assert list(report) == ["dirs", "files", "instructions", "dry_run"]
    assert report["dirs"] == [".agents/skills", ".claude/skills"]
    assert report["instructions"] == [] and report["dry_run"] is False
    expected_files = [{"path": f".agents/skills/{f}", "action": "created"} for f in FILES]
    expected_links = [
        {
            "path": f".claude/skills/{s}",
            "action": "linked",
            "link_target": f"../../.agents/skills/{s}",
        }
        for s in SKILLS
    ]
    assert report["files"] == expected_files + expected_links

    shared = tmp_path / ".agents" / "skills"
    manifest_text = (shared / ".vell-skills.json").read_text()
    manifest = json.loads(manifest_text)
    assert list(manifest) == sorted(FILES)
    assert manifest_text == json.dumps(manifest, indent=2) + "\n"
    for s in SKILLS:
        link = tmp_path / ".claude" / "skills" / s
        assert os.readlink(link) == f"../../.agents/skills/{s}"
        assert (link / "SKILL.md").read_text().startswith(f"---\nname: {s}\n")
    assert not (tmp_path / ".claude" / "skills" / ".vell-skills.json").exists()
    assert not (tmp_path / "AGENTS.md").exists() and not (tmp_path / "CLAUDE.md").exists()


def test_rerun_writes_nothing_and_reports_unchanged(vell, tmp_path):
    (tmp_path / "AGENTS.md").write_text("# Agents\n")
    first = install(vell, tmp_path)
    assert first.returncode == 0, first.stderr
    assert "\n  Added vell block in AGENTS.md \n" in first.stdout
    before = snapshot(tmp_path)
    second = install(vell, tmp_path)
    assert second.returncode == 0
    assert snapshot(tmp_path) == before
    lines = second.stdout.splitlines()
    assert lines[0] == "  unchanged                .agents/skills/vell-requirements/SKILL.md"
    assert lines[8] == (
        "  unchanged                .claude/skills/vell-requirements -> "
        "../../.agents/skills/vell-requirements"
    )
    assert "\n  Unchanged vell block in AGENTS.md \n" in second.stdout


def test_edited_skill_is_kept_unless_force(vell, tmp_path):
    assert install(vell, tmp_path).returncode == 0
    edited = tmp_path / ".agents" / "skills" / "to-requirements" / "SKILL.md"
    edited.write_text("my version\n")
    manifest = (tmp_path / ".agents" / "skills" / ".vell-skills.json").read_bytes()

    kept = install(vell, tmp_path)
    assert kept.returncode == 0
    assert "  kept (edited locally)    .agents/skills/to-requirements/SKILL.md\n" in kept.stdout
    assert kept.stdout.endswith(
        "  Skills edited locally were kept; pass --force to replace them.\n"
    )
    assert edited.read_text() == "my version\n"
    assert (tmp_path / ".agents" / "skills" / ".vell-skills.json").read_bytes() == manifest

    forced = install(vell, tmp_path, "--force", "--json")
    entry = json.loads(forced.stdout)["files"][4]
    assert entry == {"path": ".agents/skills/to-requirements/SKILL.md", "action": "updated"}
    assert edited.read_text().startswith("---\nname: to-requirements\n")


def test_for_claude_alone_copies_with_own_manifest(vell, tmp_path):
    result = install(vell, tmp_path, "--for", "claude", "--json")
    assert result.returncode == 0, result.stderr
    report = json.loads(result.stdout)
    assert report["dirs"] == [".claude/skills"]
    assert [f["path"] for f in report["files"]] == [f".claude/skills/{f}" for f in FILES]
    claude = tmp_path / ".claude" / "skills"
    assert not claude.joinpath("vell-requirements").is_symlink()
    assert json.loads((claude / ".vell-skills.json").read_text()).keys() == set(FILES)
    assert not (tmp_path / ".agents").exists()


def test_copy_and_order_of_for(vell, tmp_path):
    result = install(vell, tmp_path, "--for", "claude,universal", "--copy", "--json")
    report = json.loads(result.stdout)
    assert report["dirs"] == [".agents/skills", ".claude/skills"]
    assert all(f["action"] == "created" and "link_target" not in f for f in report["files"])
    assert len(report["files"]) == 16
    assert (tmp_path / ".claude" / "skills" / ".vell-skills.json").is_file()


def test_dir_overrides_for(vell, tmp_path):
    result = install(vell, tmp_path, "--dir", "tools/skills", "--for", "claude", "--json")
    report = json.loads(result.stdout)
    assert report["dirs"] == ["tools/skills"]
    assert [f["path"] for f in report["files"]] == [f"tools/skills/{f}" for f in FILES]
    assert not (tmp_path / ".claude").exists() and not (tmp_path / ".agents").exists()


def test_invalid_instructions_exits_2_before_writing(vell, tmp_path):
    result = install(vell, tmp_path, "--instructions", "AGENTS.md", "--instructions", "docs/NOTES.md")
    assert result.returncode == 2
    assert "--instructions must name a CLAUDE.md or AGENTS.md file, not `docs/NOTES.md`" in result.stderr
    assert list(tmp_path.iterdir()) == []


def test_named_instructions_file_is_created(vell, tmp_path):
    (tmp_path / "docs").mkdir()
    result = install(vell, tmp_path, "--instructions", "docs/CLAUDE.md")
    assert result.returncode == 0, result.stderr
    assert "\n  Created vell block in docs/CLAUDE.md \n" in result.stdout
    text = (tmp_path / "docs" / "CLAUDE.md").read_text()
    assert text.startswith(BEGIN + "\n## Requirements (vell)\n") and text.endswith(END + "\n")


def test_dry_run_writes_nothing(vell, tmp_path):
    (tmp_path / "CLAUDE.md").write_text("notes\n")
    before = snapshot(tmp_path)
    result = install(vell, tmp_path, "--dry-run")
    assert result.returncode == 0, result.stderr
    assert snapshot(tmp_path) == before
    assert result.stdout.startswith(
        "  create (dry run)         .agents/skills/vell-requirements/SKILL.md\n"
    )
    assert "  link (dry run)           .claude/skills/vell-requirements -> " in result.stdout
    assert result.stdout.endswith("\n  Added vell block in CLAUDE.md (dry run)\n")


def test_no_instruction_files_hint(vell, tmp_path):
    result = install(vell, tmp_path)
    assert result.stdout.endswith(NO_INSTRUCTIONS)
