import json
import pathlib
import tomllib

import pytest

from support import git_work_tree, has_git_ancestor, plain_env

GOLDEN = pathlib.Path(__file__).resolve().parent.parent / "golden" / "authoring"
NOT_IN_GIT = (
    "not inside a git repository: `impact`, `diff`, `log` and `baseline` need git history, "
    "and `verify` can't record a commit"
)
HOOK_WITHOUT_GIT = "--hook: no git repository to install the pre-commit hook in"


@pytest.fixture
def demo(tmp_path):
    """An empty git work tree named demo."""
    return git_work_tree(tmp_path, "demo")


@pytest.fixture
def outside_git(tmp_path):
    if has_git_ancestor(tmp_path):
        pytest.skip("the temporary folder lies inside a git work tree")
    root = tmp_path / "plain"
    root.mkdir()
    return root


def files_under(root):
    return sorted(
        str(p.relative_to(root)) for p in root.rglob("*") if ".git" not in p.relative_to(root).parts
    )


def test_init_in_git_work_tree_writes_config_and_category_folder(vell, demo):
    result = vell("init", cwd=demo, env=plain_env())
    assert result.returncode == 0, result.stderr
    assert result.stdout == (
        "  ✓ Repository initialized\n"
        "     └─ project             demo\n"
        "     └─ create              .vell/config.toml\n"
        "     └─ create              .vell/requirements/SYS\n"
    )
    assert result.stderr == ""
    assert (demo / ".vell" / "config.toml").read_bytes() == (GOLDEN / "config_default.toml").read_bytes()
    assert files_under(demo) == [".vell", ".vell/config.toml", ".vell/requirements", ".vell/requirements/SYS"]
    config = tomllib.loads((demo / ".vell" / "config.toml").read_text())
    assert config["project"]["name"] == "demo"


def test_example_files_match_golden(vell, demo):
    result = vell("--repo-root", str(demo), "init", "--example", "--json")
    assert result.returncode == 0, result.stderr
    report = json.loads(result.stdout)
    assert list(report) == ["created", "dry_run", "project", "warnings"]
    assert report["created"] == [
        ".vell/config.toml",
        ".vell/stakeholders/STK-0001.toml",
        ".vell/needs/NEED-0001.toml",
        ".vell/requirements/SYS",
    ]
    for rel, golden in [
        (".vell/stakeholders/STK-0001.toml", "STK-0001.toml"),
        (".vell/needs/NEED-0001.toml", "NEED-0001.toml"),
    ]:
        assert (demo / rel).read_bytes() == (GOLDEN / golden).read_bytes()


def test_force_with_example_keeps_existing_example_files(vell, demo):
    need = demo / ".vell" / "needs" / "NEED-0001.toml"
    need.parent.mkdir(parents=True)
    need.write_text('id = "NEED-0001"\ntitle = "Mine"\n')
    result = vell("--repo-root", str(demo), "init", "--example", "--json")
    assert result.returncode == 0, result.stderr
    report = json.loads(result.stdout)
    assert ".vell/needs/NEED-0001.toml" not in report["created"]
    assert report["warnings"] == [
        "kept the existing .vell/needs/NEED-0001.toml; --example does not overwrite it"
    ]
    assert need.read_text() == 'id = "NEED-0001"\ntitle = "Mine"\n'


@pytest.mark.parametrize(
    "files, expected",
    [
        ({"Cargo.toml": '[package]\nname = "crate"\n', "package.json": '{"name": "pkg"}'}, "crate"),
        ({"Cargo.toml": "[workspace]\n", "pyproject.toml": '[tool.poetry]\nname = "poet"\n'}, "poet"),
        ({"package.json": '{"name": "pkg"}', "go.mod": "module example.com/m/v3\n"}, "pkg"),
        ({"go.mod": "module example.com/m/v3\n"}, "v3"),
        ({"package.json": '{"name": "say \\"hi\\" C:\\\\x"}'}, 'say "hi" C:\\x'),
        ({"package.json": '{"name": "tab\\tand\\nline"}'}, "tab\tand\nline"),
    ],
)
def test_project_name_detection_and_escaping(vell, demo, files, expected):
    for name, text in files.items():
        (demo / name).write_text(text)
    result = vell("--repo-root", str(demo), "--json", "init")
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout)["project"] == expected
    config = tomllib.loads((demo / ".vell" / "config.toml").read_text())
    assert config["project"]["name"] == expected


def test_requirements_dir_is_written_and_created(vell, demo):
    result = vell("--repo-root", str(demo), "--json", "init", "--requirements-dir", "reqs")
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout)["created"] == [".vell/config.toml", "reqs/SYS"]
    assert (demo / "reqs" / "SYS").is_dir()
    assert 'requirements_dir = "reqs"\n' in (demo / ".vell" / "config.toml").read_text()


def test_existing_config_is_refused_also_on_dry_run(vell, demo):
    assert vell("init", cwd=demo).returncode == 0
    config = demo / ".vell" / "config.toml"
    config.write_text("mine\n")
    for extra in ([], ["--dry-run"], ["--agents"]):
        result = vell("init", *extra, cwd=demo, env=plain_env())
        assert result.returncode == 2
        assert "refusing to overwrite ./.vell/config.toml; pass --force to replace it" in result.stderr
        assert config.read_text() == "mine\n"
    assert not (demo / ".agents").exists()
    forced = vell("init", "--force", cwd=demo)
    assert forced.returncode == 0, forced.stderr
    assert config.read_bytes() == (GOLDEN / "config_default.toml").read_bytes()


def test_dry_run_writes_nothing(vell, demo):
    result = vell("init", "--dry-run", "--example", "--hook", "--agents", cwd=demo, env=plain_env())
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("  ✓ Would initialize repository\n")
    assert files_under(demo) == []
    assert not (demo / ".git" / "hooks" / "pre-commit").exists()


def test_hook_outside_git_warns_twice(vell, outside_git):
    result = vell("--repo-root", str(outside_git), "init", "--hook", env=plain_env())
    assert result.returncode == 0, result.stderr
    assert result.stderr == f"  ! {NOT_IN_GIT}\n  ! {HOOK_WITHOUT_GIT}\n"
    assert "hook" not in result.stdout.replace("--hook", "")
    as_json = vell("--repo-root", str(outside_git), "--json", "init", "--force", "--hook")
    report = json.loads(as_json.stdout)
    assert report["warnings"] == [NOT_IN_GIT, HOOK_WITHOUT_GIT]
    assert "hook" not in report


def test_hook_from_subfolder_of_work_tree(vell, demo):
    sub = demo / "sub"
    sub.mkdir()
    result = vell("--repo-root", str(sub), "--json", "init", "--hook")
    assert result.returncode == 0, result.stderr
    report = json.loads(result.stdout)
    assert report["warnings"] == []
    hook = demo.resolve() / ".git" / "hooks" / "pre-commit"
    assert report["hook"] == str(hook)
    assert hook.read_text().endswith("# END vell-managed\n")


def test_agents_json_prints_one_document(vell, demo):
    result = vell("--repo-root", str(demo), "init", "--agents", "--json")
    assert result.returncode == 0, result.stderr
    document = json.loads(result.stdout)
    assert list(document) == ["init", "skills"]
    assert list(document["init"]) == ["created", "dry_run", "project", "warnings"]
    assert list(document["skills"]) == ["dirs", "dry_run", "files", "instructions"]
    assert list(document["skills"]["files"][8]) == ["action", "link_target", "path"]
    assert (demo / ".agents" / "skills" / ".vell-skills.json").is_file()
    assert (demo / ".claude" / "skills" / "vell-requirements").is_symlink()


def test_agents_text_prints_both_reports(vell, demo):
    result = vell("init", "--agents", cwd=demo, env=plain_env())
    assert result.returncode == 0, result.stderr
    init_part, skills_part = result.stdout.split("\n\n", 1)
    assert init_part.startswith("  ✓ Repository initialized\n")
    assert skills_part.startswith("  create                   .agents/skills/vell-requirements/SKILL.md\n")


def test_agents_with_force_keeps_edited_skills(vell, demo):
    assert vell("init", "--agents", cwd=demo).returncode == 0
    edited = demo / ".agents" / "skills" / "vell-requirements" / "SKILL.md"
    edited.write_text("local notes\n")
    result = vell("init", "--agents", "--force", cwd=demo, env=plain_env())
    assert result.returncode == 0, result.stderr
    assert "  kept (edited locally)    .agents/skills/vell-requirements/SKILL.md\n" in result.stdout
    assert edited.read_text() == "local notes\n"
